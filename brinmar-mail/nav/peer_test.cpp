/*
 * Checks the peer service from its key and seal helpers up to two services that exchange
 * positions. The first tests call plain functions; PeerPair then sets up a sharer and a taker with
 * one key, where a signed request reaches serveHTTP directly or over loopback, and fetch opens the
 * sealed reply and puts new records into the taker's log. PeerUDP hands sealed announcements to
 * onPacket and reads the outcome from the peer table. The sharer runs on a clock that moves only
 * through setSys, so stamps, refills and blocks need no real waiting. PeerFile covers the stored
 * settings and the service held by the app.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <set>

#include "core/test_app.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/navsvc.h"
#include "nav/test_nmea.h"
#include "nav/test_peer.h"
#include "nav/test_relay.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/secret.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr const char* kKey = "ABCD-EFGH-JK23";

// Spaces, underscores and hyphens are dropped and letters raised; exactly 12 characters of the key
// alphabet must then remain. A dot, an inner tab, a wrong length or one of 0, 1, I, L and O gives
// an empty string, which is how a refusal is reported.
TEST(PeerKey, FormatsAndRefuses) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  abcd efgh_jk23 ", kKey},
      {"abcd-efgh-jk23", kKey},
      {"ABCDEFGHJK23", kKey},
      {"ABCD.EFGH.JK23", ""},
      {"ABCD\tEFGH-JK23", ""},
      {"0BCD-EFGH-JK23", ""},
      {"1BCD-EFGH-JK23", ""},
      {"ABCD-EFGH-JK2I", ""},
      {"ABCD-EFGL-JK23", ""},
      {"ABCD-EFGH-JKO3", ""},
      {"ABCD-EFGH-JK2", ""},
      {"ABCD-EFGH-JK233", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fmtPeerKey(c.in), c.out) << c.in;
  // The alphabet has 31 characters: 26 letters and 10 digits less 0, 1, I, L and O. 200 keys of 12
  // make 2400 draws, so with even draws the chance that one is missing is negligible.
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string k = newPeerKey();
    ASSERT_EQ(fmtPeerKey(k), k);
    for (char ch : normPeerKey(k)) seen.insert(ch);
  }
  EXPECT_EQ(seen.size(), 31u);  // every letter of the alphabet turns up
}

// An address without a port gets the default given as second argument, and an IPv4 address in its
// mapped IPv6 form is reduced to dotted form. Host names, other IPv6 addresses and ports that are
// empty, 0 or above 65535 give an empty string.
TEST(PeerKey, AddressesNormalise) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"192.168.1.5", "192.168.1.5:48680"},
      {" 192.168.1.5:1234 ", "192.168.1.5:1234"},
      {"192.168.1.5:0", ""},
      {"192.168.1.5:70000", ""},
      {"192.168.1.5:", ""},
      {"bridge-pc:48680", ""},
      {"::ffff:10.0.0.7", "10.0.0.7:48680"},
      {"[::ffff:10.0.0.7]:9", "10.0.0.7:9"},
      {"[2001:db8::1]:48680", ""},
      {"2001:db8::1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normPeerAddr(c.in, 48680), c.out) << c.in;

  PeerConfig c{.port = 65536, .peers = {"10.0.0.2", "10.0.0.2:48680", "word"}, .staleH = 72.5};
  c.normalize();
  EXPECT_EQ(c.port, 48680);
  EXPECT_EQ(c.staleH, 3);
  EXPECT_EQ(c.peers, std::vector<std::string>{"10.0.0.2:48680"});
  EXPECT_EQ(c.key.size(), 14u);
  EXPECT_EQ(c.id.size(), 16u);
  EXPECT_FALSE(c.name.empty());
  c.staleH = 72;
  // The name is trimmed before it is cut to 24 characters, so the leading spaces do not use up any
  // of them.
  c.name = "  " + std::string(30, 'x');
  c.normalize();
  EXPECT_EQ(c.staleH, 72);
  EXPECT_EQ(c.name, std::string(24, 'x'));
}

TEST(PeerKey, LANAddresses) {
  for (const char* ip : {"10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.0.9", "127.0.0.2",
                         "169.254.10.20", "::ffff:192.168.1.1"})
    EXPECT_TRUE(lanIP(ip)) << ip;
  for (const char* ip : {"203.0.113.5", "172.32.0.1", "8.8.8.8", "::1", "fe80::1", "", "x"})
    EXPECT_FALSE(lanIP(ip)) << ip;
  // A stamp may be exactly one day (86400 s) old; one second more, in the past or in the future,
  // is refused.
  EXPECT_TRUE(tsOK(1000 - 86400, 1000));
  EXPECT_FALSE(tsOK(1000 - 86401, 1000));
  EXPECT_FALSE(tsOK(1000 + 86401, 1000));
}

TEST(PeerEnvelope, OpensOnlyTheSameShipAndKind) {
  const std::string sec = peerSecret(kKey);
  // The secret is made from the normalised key, so two PCs agree however the user typed it.
  EXPECT_EQ(sec, peerSecret("abcdefghjk23"));
  EXPECT_NE(sec, peerSecret("ABCD-EFGH-JK24"));
  const peerShip own{"9876543", "KESTREL POINT"};
  const std::string env = peerSeal(sec, "resp", own, Json{{"n", "x"}});
  Json v;
  EXPECT_EQ(peerOpen(sec, "resp", own, env, v).err, "");
  EXPECT_EQ(v["n"], "x");
  // The kind is covered by the seal: a reply opened as an announcement fails just as it does under
  // another key.
  EXPECT_EQ(peerOpen(sec, "ann", own, env, v).err, errPeerBadSig);
  EXPECT_EQ(peerOpen(peerSecret("ABCD-EFGH-JK24"), "resp", own, env, v).err, errPeerBadSig);
  EXPECT_EQ(peerOpen(sec, "resp", own, "not json", v).err, errPeerBadSig);

  Json e = *jsonParse(env);
  Json upper = e;
  // The hex digits of the seal may come in either case, but the seal must have its full length:
  // one digit less is refused.
  upper["h"] = toUpper(e["h"].get<std::string>());
  EXPECT_EQ(peerOpen(sec, "resp", own, jsonText(upper), v).err, "");
  Json shortMAC = e;
  shortMAC["h"] = e["h"].get<std::string>().substr(1);
  EXPECT_EQ(peerOpen(sec, "resp", own, jsonText(shortMAC), v).err, errPeerBadSig);
  // Another IMO number is another ship whatever the seal; the same one with another name is not.
  const peerOpened other = peerOpen(sec, "resp", {"1234567", "KESTREL POINT"}, env, v);
  EXPECT_EQ(other.err, errPeerShip);
  // The sender is filled in even when the ship does not match, so the caller can tell whose
  // envelope it was.
  EXPECT_EQ(other.sender.imo, "9876543");
  EXPECT_EQ(peerOpen(sec, "resp", {"9876543", "OTHER"}, env, v).err, "");

  // Without an IMO number the names decide. Case, repeated spaces and the "M/V" prefix do not
  // matter, but the whole name must match, so "Kestrel" alone is another ship.
  const std::string byName = peerSeal(sec, "ann", {"", "M/V Kestrel Point"}, Json::object());
  EXPECT_EQ(peerOpen(sec, "ann", {"", "kestrel  point"}, byName, v).err, "");
  EXPECT_EQ(peerOpen(sec, "ann", {"", "Kestrel"}, byName, v).err, errPeerShip);
  // A ship with neither number nor name cannot be compared with any other, so it does not count as
  // set.
  EXPECT_FALSE(peerShip{}.ok());
}

TEST(PeerLimiter, BurstRefillBlockAndEviction) {
  peerLimiter l;
  const Time t0 = Time::fromUnix(1'800'000'000);
  int handled = 0;
  // 120 is the refill a minute and 30 the burst. Of 40 calls at one instant 30 pass; 15 seconds
  // later 120 / 60 * 15 = 30 are back.
  for (int i = 0; i < 40; ++i) handled += l.allow("u10.0.0.1", 120, 30, t0);
  EXPECT_EQ(handled, 30);
  handled = 0;
  for (int i = 0; i < 40; ++i) handled += l.allow("u10.0.0.1", 120, 30, t0.add(seconds(15)));
  EXPECT_EQ(handled, 30);  // 2 a second, never more than the burst saved up

  // Ten failures block the sender, the tenth at 9 s. The block still holds at 9 minutes and is
  // over at 10 minutes 10 s, which is more than ten minutes after that tenth failure.
  for (int i = 0; i < 10; ++i) l.fail("u10.0.0.9", t0.add(seconds(i)));
  EXPECT_FALSE(l.allow("u10.0.0.9", 120, 30, t0.add(minutes(9))));
  // Many other senders later: the block stays, the table stays bounded.
  for (int i = 0; i < 2100; ++i) l.allow("u10.1." + std::to_string(i), 120, 30, t0.add(minutes(9)));
  // 2100 new senders exceed the bound, so entries must be thrown out. The blocked one may not be
  // among them, or its block would end early.
  EXPECT_LE(l.size(), 2001u);
  EXPECT_FALSE(l.allow("u10.0.0.9", 120, 30, t0.add(minutes(9))));
  EXPECT_TRUE(l.allow("u10.0.0.9", 120, 30, t0.add(minutes(10) + seconds(10))));
}

TEST(PeerShare, LiveFixThenThinnedLog) {
  gpsSvc g;
  // Cut to whole seconds, so that the time can go through the text of the NMEA sentence and still
  // equal f.
  const Time f = Time::fromUnix(sysNowForTest().unix());
  // Feed comes before the log is set, because the assignment below replaces whatever Feed may have
  // logged.
  g.Feed(rmcLine(f, 10, 20), f);
  {
    std::lock_guard lock(g.mu);
    g.log = {
        {.t = f.add(-hours(25)), .lat = 1, .lon = 1},
        {.t = f.add(-minutes(180)), .lat = 2, .lon = 2, .src = "mail"},
        {.t = f.add(-minutes(170)), .lat = 3, .lon = 3},
        {.t = f.add(-minutes(150)), .lat = 4, .lon = 4, .note = std::string(200, 'n')},
        {.t = f.add(-minutes(20)), .lat = 5, .lon = 5, .src = "peer"},
        {.t = f.add(-seconds(60)), .lat = 6, .lon = 6},
    };
  }
  // The result runs from newest to oldest: the live fix, point 4 and point 2. Point 6 lies only 60
  // s from the live fix and point 3 only 20 minutes from point 4, so both are thinned out. Point 5
  // came from a peer and point 1 is 25 hours old.
  const std::vector<peerRec> r = shareRecs(g, 200, f);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].t, f);
  EXPECT_EQ(r[0].src, "gps");
  EXPECT_DOUBLE_EQ(r[0].lat, 10);
  EXPECT_EQ(r[1].lat, 4);
  // A log record with an empty src is sent as "gps"; a named source such as "mail" goes out as it
  // is.
  EXPECT_EQ(r[1].src, "gps");
  // The note of 200 characters is cut to 160, and the age is given in seconds before f: 150
  // minutes are 9000.
  EXPECT_EQ(r[1].note.size(), 160u);
  EXPECT_EQ(r[1].age, 150 * 60);
  EXPECT_EQ(r[2].src, "mail");
  EXPECT_EQ(shareRecs(g, 2, f).size(), 2u);
  // This looks at the log and not at the live fix, so the answer is the entry 60 s back and not f.
  EXPECT_EQ(latestOwn(g), f.add(-seconds(60)));
}

// Two PCs of one ship in one process: the sharer serves on 127.0.0.1.
class PeerPair : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    port = freePeerPort();
    sharer = newPeerSvc(&gS, [this] { return shipS; });
    taker = newPeerSvc(&gT, [this] { return shipT; });
    // Only the sharer follows the fixture's clock; a test that needs the taker on it has to set it
    // there too.
    sharer->setSysClockForTest([this] { return sys(); });
    EXPECT_TRUE(sharer->SetConfig(
        {.share = true, .name = "Bridge", .key = kKey, .port = port, .bind = "127.0.0.1"}));
    // The taker has share and take off, so nothing is fetched in the background and the tests call
    // fetch themselves.
    EXPECT_TRUE(taker->SetConfig({.name = "Office", .key = kKey}));
  }
  void TearDown() override {
    // The services go before the base fixture is taken down, since they hold pointers to gS and gT
    // and callbacks into this object.
    sharer.reset();
    taker.reset();
    FreshAppTest::TearDown();
  }
  Time sys() {
    // The services' threads read the clock and the test moves it, hence the lock.
    std::lock_guard lock(mu);
    return sysT;
  }
  void setSys(const Time& t) {
    std::lock_guard lock(mu);
    sysT = t;
  }
  std::string at() const { return "127.0.0.1:" + std::to_string(port); }
  // A position request as the taker would sign it.
  httplib::Request request(const std::string& n, int64_t ts, const std::string& ip = "127.0.0.1",
                           std::string key = kKey) {
    httplib::Request q;
    q.method = "GET";
    q.path = "/bxpeer/v1/pos";
    // The handler judges the sender by remote_addr, so a test can play any address without a
    // socket.
    q.remote_addr = ip;
    const std::string id = "aaaaaaaaaaaaaaaa", t = std::to_string(ts);
    // The MAC covers id, n and ts joined by newlines in this order, under the kind "req". Another
    // key or a changed field makes it wrong.
    q.params = {{"id", id},
                {"n", n},
                {"ts", t},
                {"h", peerMAC(peerSecret(key), "req", id + "\n" + n + "\n" + t)}};
    return q;
  }
  httplib::Response serve(const httplib::Request& q) {
    httplib::Response r;
    sharer->serveHTTP(q, r);
    return r;
  }

  std::mutex mu;
  Time sysT = Time::fromUnix(1'800'000'000);
  peerShip shipS{"9876543", "KESTREL POINT"}, shipT{"9876543", ""};
  // Declared ahead of the services that point to them, so they also outlive them when members are
  // destroyed in reverse order.
  gpsSvc gS, gT;
  int port = 0;
  std::unique_ptr<peerSvc> sharer, taker;
};

TEST_F(PeerPair, EndpointRefusesInOrder) {
  const PeerStatus st = sharer->Status();
  EXPECT_EQ(st.listen, (std::vector<std::string>{"udp://" + at(), "tcp://" + at()}));
  EXPECT_EQ(st.err, "");
  const int64_t ts = sys().unix();

  // The seal and stamp of this request are right: the address alone gets it refused, with a reply
  // other than "denied".
  httplib::Request q = request(newID(), ts, "203.0.113.5");
  httplib::Response r = serve(q);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "forbidden\n");
  EXPECT_EQ(r.get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(r.get_header_value("X-Content-Type-Options"), "nosniff");
  q = request(newID(), ts);
  q.method = "POST";
  EXPECT_EQ(serve(q).status, 405);
  q = request(newID(), ts);
  // The path must match exactly; a trailing slash is already another path.
  q.path += "/";
  EXPECT_EQ(serve(q).body, "404 page not found\n");
  // A wrong key, a stamp older than a day and a replay all get the same text, so the reply does
  // not say which check failed.
  EXPECT_EQ(serve(request(newID(), ts, "127.0.0.1", "ABCD-EFGH-JK24")).body, "denied\n");
  EXPECT_EQ(serve(request(newID(), ts - 25 * 3600)).body, "denied\n");
  const httplib::Request once = request(newID(), ts);
  EXPECT_EQ(serve(once).status, 200);
  EXPECT_EQ(serve(once).body, "denied\n");  // replayed
  httplib::Request upper = request(newID(), ts);
  for (auto& [k, v] : upper.params)
    if (k == "h") v = toUpper(v);
  EXPECT_EQ(serve(upper).status, 200);
  // After a minute the burst is whole again: the 11th request at once is refused.
  setSys(sys().add(seconds(60)));
  // The burst for one address is 10. ts is now 60 s behind the clock, far inside the day allowed,
  // so only the rate can refuse these requests.
  int busy = 0;
  for (int i = 0; i < 11; ++i) busy += serve(request(newID(), ts)).status == 429;
  EXPECT_EQ(busy, 1);
  // Served counts the two 200 replies above and ten of the eleven just sent. Denied counts the
  // other key, the old stamp and the replay; the 403 for the foreign address and the 404, 405 and
  // 429 replies count in neither.
  EXPECT_EQ(sharer->Status().served, 12);
  EXPECT_EQ(sharer->Status().denied, 3);

  // Over HTTP: only the position path is served on this port.
  httplib::Client c("127.0.0.1", port);
  auto ping = c.Get("/api/ping");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 404);
  EXPECT_EQ(ping->get_header_value("Cache-Control"), "no-store");

  PeerConfig off = sharer->Config();
  off.share = false;
  off.take = true;
  EXPECT_TRUE(sharer->SetConfig(off));
  // serve calls the handler directly and so still gets this reply. In
  // FetchAddsNewRecordsAndCountsJumps a real fetch from a PC that stopped sharing ends in
  // peer_noconn.
  EXPECT_EQ(serve(request(newID(), ts)).body, "not sharing\n");
}

// Twelve connections from one host, each a POST without Content-Length and a request after
// it: every POST is answered bodiless at once and the request after it served, none waits
// for a body that never comes.
TEST_F(PeerPair, APostWithoutLengthIsAnsweredAtOnce) {
  const std::string host = "Host: " + at() + "\r\n";
  // Both requests go out in one send. "Connection: close" on the second makes the server end the
  // connection, and that ends the recv loop below.
  const std::string raw = "POST /bxpeer/v1/pos HTTP/1.1\r\n" + host + "\r\n" +
                          "GET /api/ping HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  // All connections are opened and written before the first is read, so a POST that held up the
  // server would hold up the others as well.
  std::vector<int> fds;
  for (int i = 0; i < 12; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{.sin_family = AF_INET,
                   .sin_port = htons(uint16_t(port)),
                   .sin_addr = {htonl(INADDR_LOOPBACK)}};
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::send(fd, raw.data(), raw.size(), 0), ssize_t(raw.size()));
    fds.push_back(fd);
  }
  for (const int fd : fds) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
    ::close(fd);
    EXPECT_TRUE(got.starts_with("HTTP/1.1 405")) << got;
    // The blank line directly before the text shows that it is the body of an answer of its own,
    // the one to the GET.
    EXPECT_NE(got.find("\r\n\r\n404 page not found\n"), std::string::npos) << got;
  }
}

TEST_F(PeerPair, TenDenialsBlockTheAddress) {
  for (int i = 0; i < 10; ++i) {
    setSys(sys().add(seconds(20)));  // the bucket refills: only the failures count
    // A stamp of 1 lies decades before the fixture's clock, so each request is denied for its age
    // although its seal is right.
    EXPECT_EQ(serve(request(newID(), 1, "10.0.0.9")).body, "denied\n");
  }
  setSys(sys().add(seconds(20)));
  EXPECT_EQ(serve(request(newID(), sys().unix(), "10.0.0.9")).status, 429);
  EXPECT_EQ(serve(request(newID(), sys().unix(), "10.0.0.8")).status, 200);
  // The tenth denial came at 200 s and the clock now stands at 220 + 600 = 820 s, past the ten
  // minutes.
  setSys(sys().add(minutes(10)));
  EXPECT_EQ(serve(request(newID(), sys().unix(), "10.0.0.9")).status, 200);
}

TEST_F(PeerPair, FetchAddsNewRecordsAndCountsJumps) {
  const Time t = now();
  // Both logs hold this record, so the taker must recognise it and not add it twice.
  const PosRec known{.t = t.add(-minutes(30)), .lat = 10, .lon = 20};
  {
    std::lock_guard lock(gS.mu);
    gS.log = {known,
              {.t = t.add(-minutes(20)), .lat = 10.01, .lon = 20, .note = "noon"},
              {.t = t.add(-minutes(10)), .lat = 15, .lon = 20, .src = "mail"},
              {.t = t.add(-minutes(5)), .lat = 10.02, .lon = 20, .src = "peer"}};
  }
  {
    std::lock_guard lock(gT.mu);
    gT.log = {known};
  }
  // Back to the default clock, which the taker signs by; the fixture's fixed time could lie more
  // than a day from it and the request would be denied.
  sharer->setSysClockForTest(nullptr);
  const PeerTest r = taker->fetch(at());
  EXPECT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.name, "Bridge");
  // The sharer sends three records and keeps back the one from a peer. The taker knows the first
  // and adds the second, 0.01 degrees or 0.6 miles on in ten minutes. The third lies 4.99 degrees,
  // about 299 miles, further on after another ten minutes, so it counts as a jump and is not
  // added.
  EXPECT_EQ(r.recs, 3);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.jumps, 1);
  ASSERT_TRUE(r.last);
  EXPECT_EQ(r.last->t, t.add(-minutes(20)));
  const std::vector<PosRec> log = gT.Log(Time{}, Time{});
  ASSERT_EQ(log.size(), 2u);
  // src marks the record as a peer's, which keeps it from being shared on; via and orig keep the
  // name of the sharer and the source it had there.
  EXPECT_EQ(log[1].src, "peer");
  EXPECT_EQ(log[1].via, "Bridge");
  EXPECT_EQ(log[1].orig, "gps");
  EXPECT_EQ(log[1].note, "noon");
  const PeerStatus st = taker->Status();
  ASSERT_EQ(st.peers.size(), 1u);
  EXPECT_TRUE(st.peers[0].keyOk);
  EXPECT_EQ(st.peers[0].got, 1);
  EXPECT_EQ(st.peers[0].name, "Bridge");

  // The taker's peer records are never served on.
  {
    std::lock_guard lock(gS.mu);
    gS.log = log;
  }
  // Of the two records now in the sharer's log only the known one goes out, as the other has the
  // source "peer".
  EXPECT_EQ(taker->fetch(at()).recs, 1);

  // Another key: denied, marked, and cleared by the next good fetch.
  PeerConfig c = taker->Config();
  c.key = "ABCD-EFGH-JK24";
  EXPECT_TRUE(taker->SetConfig(c));
  EXPECT_FALSE(taker->Status().peers[0].keyOk);  // a changed key clears the marks
  PeerTest bad = taker->fetch(at());
  // The seal made with the other key is refused by the sharer; the taker marks the entry so that
  // the user can see the keys differ.
  EXPECT_EQ(bad.err, "peer_denied");
  EXPECT_TRUE(taker->Status().peers[0].badKey);
  c.key = kKey;
  EXPECT_TRUE(taker->SetConfig(c));
  EXPECT_TRUE(taker->fetch(at()).ok);
  EXPECT_FALSE(taker->Status().peers[0].badKey);

  // The sharer fetching from itself; then with sharing off.
  EXPECT_EQ(sharer->fetch(at()).err, "peer_self");
  PeerConfig s = sharer->Config();
  s.take = true;
  s.share = false;
  EXPECT_TRUE(sharer->SetConfig(s));
  EXPECT_EQ(taker->fetch(at()).err, "peer_noconn");
}

TEST_F(PeerPair, FetchFailureCodes) {
  LoopRelay fake;
  // Atomic because the server's thread reads it; it and the body change only between two fetches.
  std::atomic<int> status = 0;
  std::string body;
  fake.srv.Get("/bxpeer/v1/pos", [&](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "text/plain");
  });
  const std::string addr = "127.0.0.1:" + std::to_string(fake.port);
  const struct {
    int status;
    const char* body;
    const char* err;
    bool badKey;
  } cases[] = {
      {403, "not sharing\n", "peer_notshare", false},
      {403, "denied\n", "peer_denied", true},
      {429, "busy\n", "peer_busy", false},
      {500, "", "peer_noconn", false},
      {200, "{}", "peer_badsig", true},
  };
  // The two 403 replies are told apart by their text. Only "denied" and a 200 whose envelope does
  // not open mark the key as bad; a 500 is reported like a failed connection.
  for (const auto& c : cases) {
    status = c.status;
    body = c.body;
    const PeerTest r = taker->fetch(addr);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(r.ok);
    const PeerStatus st = taker->Status();
    ASSERT_EQ(st.peers.size(), 1u);
    EXPECT_EQ(st.peers[0].badKey, c.badKey) << c.err;
    EXPECT_EQ(st.peers[0].err, c.err);
    taker->reset();  // the table emptied for the next case
    PeerConfig k = taker->Config();
    // reset also makes a new key, so the shared one is put back for the next case.
    k.key = kKey;
    EXPECT_TRUE(taker->SetConfig(k));
  }
  // Without a ship of its own the taker reports that first, although the fake sharer still
  // answers.
  shipT = {};
  EXPECT_EQ(taker->fetch(addr).err, "peer_noship");
}

TEST_F(PeerPair, AReplyIsTakenWholeButNoPeerRecord) {
  // A sharer of another make: 210 records, one of them a peer's.
  LoopRelay fake;
  fake.srv.Get("/bxpeer/v1/pos", [&](const httplib::Request& req, httplib::Response& res) {
    // The records run back from now in steps of 3 minutes at one position, so none can count as a
    // jump.
    Json pos = Json::array();
    for (int i = 0; i < 210; ++i)
      pos.push_back({{"t", now().add(-minutes(3 * i))},
                     {"la", 10},
                     {"lo", 20},
                     {"s", -1},
                     {"c", -1},
                     {"src", i == 5 ? "peer" : "gps"}});
    const Json r = {{"v", 1},          {"n", req.get_param_value("n")}, {"ship", shipS},
                    {"id", "other"},   {"name", "  Engine room PC, aft  "}, {"at", now()},
                    {"pos", pos}};
    res.set_content(peerSeal(peerSecret(kKey), "resp", shipS, r), "application/json");
  });
  const PeerTest r = taker->fetch("127.0.0.1:" + std::to_string(fake.port));
  EXPECT_TRUE(r.ok) << r.err;
  // 210 records less the one marked "peer" leave 209. The taker thus filters peer records itself
  // and does not rely on the sharer to do so.
  EXPECT_EQ(r.recs, 209);
  EXPECT_EQ(r.added, 209);
  EXPECT_EQ(r.name, "Engine room PC, aft");
  ASSERT_TRUE(r.last);
  // The times can be equal only because now() stands still during the test.
  EXPECT_EQ(r.last->t, now());
  for (const PosRec& p : gT.Log(Time{}, Time{})) EXPECT_EQ(p.orig, "gps");
}

class PeerUDP : public PeerPair {
 protected:
  // A sealed announcement from another PC.
  std::string ann(const std::string& id, int64_t ts, const std::string& n, std::string key = kKey,
                  peerShip s = {"9876543", ""}, const char* kind = "ann", int p = 48680) {
    // The announced port, joined to the sender's address, names the table entry; the source port
    // of the packet does not. Each call needs a new n unless it is meant as a replay.
    const Json a = {{"v", 1},          {"k", kind},     {"ship", s},          {"id", id},
                    {"name", "PC " + id}, {"port", p},  {"share", true},      {"take", false},
                    {"last", Time{}},  {"ts", ts},      {"n", n}};
    return peerSeal(peerSecret(key), "ann", s, a);
  }
  std::vector<peerInfo> table() { return sharer->Status().peers; }
  std::optional<peerInfo> entry(const std::string& addr) {
    for (const peerInfo& p : table())
      if (p.addr == addr) return p;
    return std::nullopt;
  }
};

TEST_F(PeerUDP, AnnouncementsFillTheTable) {
  const int64_t ts = sys().unix();
  // onPacket is called directly, so the tests can use LAN addresses this PC does not have.
  sharer->onPacket(ann("pc2", ts, "n1"), "169.254.10.20", 48680);
  ASSERT_TRUE(entry("169.254.10.20:48680"));
  EXPECT_TRUE(entry("169.254.10.20:48680")->keyOk);
  EXPECT_EQ(entry("169.254.10.20:48680")->name, "PC pc2");

  // Replays, old stamps, the PC's own broadcast and another ship are dropped.
  sharer->onPacket(ann("pc3", ts, "n1"), "192.168.1.30", 48680);
  // One second over the day allowed; the same PC with a stamp of exactly 86400 s is accepted
  // further down.
  sharer->onPacket(ann("pc4", ts - 86401, "n2"), "192.168.1.40", 48680);
  sharer->onPacket(ann(sharer->Config().id, ts, "n3"), "192.168.1.50", 48680);
  sharer->onPacket(ann("pc6", ts, "n4", "ABCD-EFGH-JK24", {"1234567", ""}), "192.168.1.60", 48680);
  // Only pc2 is listed. pc3 was dropped for using n1 again, though its id and address are new. The
  // other ship left no "bad:" entry either, in spite of its other key.
  EXPECT_EQ(table().size(), 1u);
  sharer->onPacket(ann("pc4", ts - 86400, "n5"), "192.168.1.40", 48680);
  EXPECT_TRUE(entry("192.168.1.40:48680"));

  // Another key of the same ship: one "bad:" entry, replaced once the key is right.
  sharer->onPacket(ann("pc7", ts, "n6", "ABCD-EFGH-JK24"), "192.168.1.70", 48680);
  sharer->onPacket(ann("pc7", ts, "n7", "ABCD-EFGH-JK24"), "192.168.1.70", 48680);
  // An entry with a bad key is listed under the bare address without a port, so the second packet
  // from there finds it and adds none.
  const std::optional<peerInfo> bad = entry("192.168.1.70");
  ASSERT_TRUE(bad);
  EXPECT_TRUE(bad->badKey);
  EXPECT_FALSE(bad->keyOk);
  EXPECT_EQ(table().size(), 3u);
  sharer->onPacket(ann("pc7", ts, "n8"), "192.168.1.70", 48680);
  EXPECT_FALSE(entry("192.168.1.70"));
  EXPECT_TRUE(entry("192.168.1.70:48680")->keyOk);

  // A peer that moves keeps one entry.
  sharer->onPacket(ann("pc7", ts, "n9"), "192.168.1.71", 48680);
  // The id tells that this is the same PC, so its old address goes when the new one comes in.
  EXPECT_FALSE(entry("192.168.1.70:48680"));
  EXPECT_TRUE(entry("192.168.1.71:48680"));
  EXPECT_EQ(table().size(), 3u);

  // Hand-entered addresses taken out again: one that announced itself stays as found.
  PeerConfig c = sharer->Config();
  c.peers = {"192.168.1.71:48680", "192.168.1.99:48680"};
  EXPECT_TRUE(sharer->SetConfig(c));
  EXPECT_TRUE(entry("192.168.1.71:48680")->manual);
  // A hand-entered address is listed at once, before anything was heard from it.
  EXPECT_TRUE(entry("192.168.1.99:48680"));
  c.peers.clear();
  EXPECT_TRUE(sharer->SetConfig(c));
  EXPECT_FALSE(entry("192.168.1.71:48680")->manual);
  // Nothing was ever heard from this address, so it goes with the setting; the other entry only
  // loses its manual mark.
  EXPECT_FALSE(entry("192.168.1.99:48680"));
}

TEST_F(PeerUDP, LimitsBadSealsAndBadEntries) {
  const int64_t ts = sys().unix();
  // All 40 come from one address at one instant, each with its own id and port. The burst of 30
  // lets 30 through, and so 30 entries appear.
  for (int i = 0; i < 40; ++i)
    sharer->onPacket(ann("p" + std::to_string(i), ts, "a" + std::to_string(i), kKey, {"9876543", ""},
                         "ann", 1000 + i),
                     "10.0.0.1", 1);
  EXPECT_EQ(table().size(), 30u);

  // Ten packets that cannot be opened block the address, so the good one that follows is dropped
  // too. It is accepted, with a new n, once ten minutes have passed.
  for (int i = 0; i < 10; ++i) sharer->onPacket("garbage", "10.0.0.2", 1);
  sharer->onPacket(ann("good", ts, "g1"), "10.0.0.2", 48680);
  EXPECT_FALSE(entry("10.0.0.2:48680"));
  setSys(sys().add(minutes(10) + seconds(10)));
  sharer->onPacket(ann("good", ts, "g2"), "10.0.0.2", 48680);
  EXPECT_TRUE(entry("10.0.0.2:48680"));

  // Datagrams sealed with another key from many addresses: only a few "bad:" entries stay.
  for (int i = 0; i < 40; ++i)
    sharer->onPacket(ann("x" + std::to_string(i), ts, "b" + std::to_string(i), "ABCD-EFGH-JK24"),
                     "10.0.1." + std::to_string(i), 1);
  // Each packet came from an address of its own, so no sender's limit applies; the table itself
  // keeps 16 of the 40.
  int badEntries = 0;
  for (const peerInfo& p : table()) badEntries += p.badKey;
  EXPECT_EQ(badEntries, 16);
}

TEST_F(PeerUDP, AQueryIsAnsweredToItsSender) {
  // A socket of the test's own on loopback, the sharer's UDP port on 127.0.0.1 as well.
  const int u = ::socket(AF_INET, SOCK_DGRAM, 0);
  // Port 0 lets the system choose a free one; getsockname below reads which it was.
  sockaddr_in sa{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t n = sizeof(sa);
  ASSERT_EQ(::bind(u, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
  ::getsockname(u, reinterpret_cast<sockaddr*>(&sa), &n);
  const timeval limit{.tv_sec = 60, .tv_usec = 0};  // never hangs the run
  ::setsockopt(u, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  // The kind "q" asks for an answer, and this goes to the source port passed here and not to the
  // announced 48680.
  sharer->onPacket(ann("pc9", sys().unix(), "q1", kKey, {"9876543", ""}, "q"), "127.0.0.1",
                   ntohs(sa.sin_port));
  char buf[4096];
  const ssize_t got = ::recv(u, buf, sizeof(buf), 0);
  ::close(u);
  ASSERT_GT(got, 0);
  Json a;
  ASSERT_EQ(peerOpen(peerSecret(kKey), "ann", shipT, std::string_view(buf, size_t(got)), a).err, "");
  EXPECT_EQ(a["k"], "ann");
  EXPECT_EQ(a["name"], "Bridge");
  EXPECT_EQ(a["port"], port);
}

TEST_F(PeerUDP, ANewerPositionAnnouncedWakesTheFetchTask) {
  LoopRelay fake;
  std::atomic<int> asked = 0;
  fake.srv.Get("/bxpeer/v1/pos", [&](const httplib::Request&, httplib::Response& res) {
    // The reply of 429 gives the taker no records, so its log stays behind the position announced
    // below.
    ++asked;
    res.status = 429;
  });
  taker->setSysClockForTest([this] { return sys(); });
  PeerConfig c = taker->Config();
  c.take = true;
  c.bind = "127.0.0.1";
  // A port of its own, apart from those of the sharer and the fake.
  c.port = freePeerPort();
  c.peers = {"127.0.0.1:" + std::to_string(fake.port)};
  EXPECT_TRUE(taker->SetConfig(c));
  ASSERT_TRUE(waitUntil([&] { return asked == 1; }));  // the first pass at start
  setSys(sys().add(seconds(6)));
  const Json a = {{"v", 1},     {"k", "ann"},          {"ship", shipS},  {"id", "bridge"},
                  {"name", "B"}, {"port", fake.port},  {"share", true},  {"take", false},
                  {"last", now()}, {"ts", sys().unix()}, {"n", "w1"}};
  taker->onPacket(peerSeal(peerSecret(kKey), "ann", shipS, a), "127.0.0.1", 40000);
  EXPECT_TRUE(waitUntil([&] { return asked == 2; }));
  // Stopped here because fake and asked are locals: they are gone before TearDown, and a task
  // still running could call them.
  taker->Stop();
}

// The service as the app holds it: peer.json, the staleness limit, the reset.
class PeerFile : public FreshAppTest {
 protected:
  std::string file() {
    // A missing file reads as an empty string.
    auto t = readFile((dir.path() / "data" / "peer.json").string());
    return t ? *t : "";
  }
};

TEST_F(PeerFile, FirstStartWritesAProtectedKey) {
  // The fixture's app has already started, so the file is there without any call from this test.
  const Json j = *jsonParse(file());
  std::vector<std::string> keys;
  for (const auto& [k, _] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"share", "take", "name", "key", "port", "bind", "peers",
                                            "staleH", "noMail", "id"}));
  EXPECT_EQ(j["share"], false);
  EXPECT_EQ(j["port"], 48680);
  EXPECT_EQ(j["staleH"], 3);
  EXPECT_EQ(j["peers"], Json::array());
  EXPECT_TRUE(j["key"].get<std::string>().starts_with("dpapi:"));
  EXPECT_EQ(j["id"].get<std::string>().size(), 16u);
  peerSvc* p = navd(*a)->peer.get();
  const PeerConfig c = p->Config();
  EXPECT_EQ(fmtPeerKey(c.key), c.key);
  EXPECT_EQ(file().find(c.key), std::string::npos);
  {
    // peerStaleH takes no lock itself, so its caller has to hold the app's.
    std::lock_guard lock(a->mu);
    EXPECT_EQ(peerStaleH(*a), 3);
  }

  // A plain stored key is taken as it is and protected at the next save.
  ASSERT_TRUE(writeSync((dir.path() / "data" / "peer.json").string(),
                        R"({"key":"abcd efgh jk23","id":"0123456789abcdef","staleH":12,"noMail":true})"));
  // Built without a position log or a ship, which is enough for the settings as long as sharing
  // and taking are off.
  peerSvc q(nullptr, nullptr);
  q.load();
  EXPECT_EQ(q.Config().key, kKey);
  EXPECT_EQ(q.StaleH(), 12);
  EXPECT_TRUE(q.MailOff());
  EXPECT_NE(file().find("abcd efgh"), std::string::npos);  // not rewritten by the load
  // Saving the unchanged settings is enough to replace the plain key by its protected form.
  EXPECT_TRUE(q.SetConfig(q.Config()));
  EXPECT_EQ(file().find("ABCD"), std::string::npos);
  peerSvc r(nullptr, nullptr);
  r.load();
  EXPECT_EQ(r.Config().key, kKey);

  // The reset makes a new key and id and saves at once, so the file shows sharing off as well.
  r.reset();
  EXPECT_NE(r.Config().key, kKey);
  EXPECT_NE(r.Config().id, "0123456789abcdef");
  EXPECT_FALSE(r.Status().running);
  EXPECT_EQ(jsonParse(file())->at("share"), false);
}

// The stored key is opened at its first use: until then the file stays as it is; a key that
// does not open (damaged, or protected under another user's key) gives way to a new one, saved
// then, and every way in (settings, status, the secret) sees the same key.
TEST_F(PeerFile, AStoredKeyOpensAtItsFirstUse) {
  const std::string path = (dir.path() / "data" / "peer.json").string();
  const std::string sealed = protectSecret(kKey);
  ASSERT_TRUE(sealed.starts_with("dpapi:"));
  struct Case {
    std::string name, stored;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"protected", sealed, true},
      {"tampered", sealed.substr(0, sealed.size() - 4) + "AAAA", false},
      {"not base64", "dpapi:%%%", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Json{{"key", c.stored}, {"id", "0123456789abcdef"}}.dump();
    ASSERT_TRUE(writeSync(path, text));
    peerSvc p(nullptr, nullptr);
    p.load();
    EXPECT_EQ(file(), text);  // a load alone neither opens nor rewrites it
    // Status is the first use and opens the key; the Config calls after it must return the same
    // one.
    const std::string key = p.Status().config.key;
    EXPECT_EQ(fmtPeerKey(key), key);
    EXPECT_EQ(key == kKey, c.opens);
    EXPECT_EQ(p.Config().key, key);
    EXPECT_EQ(p.Config().id, "0123456789abcdef");
    // If the key opened, the file is left untouched; if not, it now holds the new one. The id
    // stays in both cases.
    EXPECT_EQ(file() == text, c.opens);  // a new key is saved, protected
    EXPECT_EQ(file().find(key), std::string::npos);
    // A second service reads the file afresh, which shows that the new key was really saved and
    // not only held in memory.
    peerSvc again(nullptr, nullptr);
    again.load();
    EXPECT_EQ(again.Config().key, key);
  }
}


TEST_F(PeerFile, ABindOfNoOwnAddressOpensNothing) {
  peerSvc p(nullptr, nullptr);
  // SetConfig accepts this address, which the config route would refuse. The service then counts
  // as running but listens nowhere, and reports the reason in err.
  EXPECT_TRUE(p.SetConfig(
      {.share = true, .take = true, .key = kKey, .port = freePeerPort(), .bind = "203.0.113.9"}));
  const PeerStatus st = p.Status();
  EXPECT_TRUE(st.running);
  EXPECT_TRUE(st.listen.empty());
  EXPECT_EQ(st.err, "peer_bind");
}

TEST_F(PeerFile, ResetUnderTheAppLockDoesNotWaitForTheTasks) {
  peerSvc* p = navd(*a)->peer.get();
  {
    // The announcing task asks for the ship at once and waits for the lock held here.
    std::lock_guard lock(a->mu);
    EXPECT_TRUE(p->SetConfig(
        {.share = true, .take = true, .key = kKey, .port = freePeerPort(), .bind = "127.0.0.1"}));
    // If the reset waited for the tasks here, the announcing one would wait for a->mu, held by
    // this thread, and neither could go on. It therefore only tells them to end, and Stop joins
    // them once the lock is free.
    EXPECT_TRUE(resetNav(*a));
  }
  EXPECT_FALSE(p->Status().running);
  EXPECT_FALSE(p->Config().share);
  p->Stop();  // joins what the reset left
}

}  // namespace
}  // namespace brinmar
