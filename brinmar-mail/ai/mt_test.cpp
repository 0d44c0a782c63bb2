#include "ai/mt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "core/routes_test_util.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Lower-case hex, high half of each byte first, so byte 0xaf gives "af". SHA-256 sets n to 32,
// which makes 64 digits, the form the catalogue carries.
std::string sha(std::string_view s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_sha256(), nullptr);
  static constexpr char hx[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; i++) out += {hx[d[i] >> 4], hx[d[i] & 15]};
  return out;
}

// Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own. No header time is
// set, so equal input gives equal output and a test can compare a response with a second call.
std::string gzip(std::string_view s) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // With room for the worst case, a single deflate() call with Z_FINISH completes the stream and
  // no loop is needed.
  std::string out(deflateBound(&z, uLong(s.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
  z.avail_in = uInt(s.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Replaces an existing file. The stream is a temporary, closed at the end of its statement, so the
// bytes can be read back as soon as put() returns.
void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}
// A file that cannot be opened reads as an empty string, not as an error.
std::string get(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The files of one catalogue direction: type → (name, bytes).
using Files = std::map<std::string, std::pair<std::string, std::string>>;
// Bytes that do not compress: de_en's model is 1.5 MiB of them, so its upload passes the
// 1 MiB body limit of the other routes.
std::string noise(size_t n) {
  // The fixed seed makes each call return the same bytes, so store, catalogue digest and expected
  // size agree.
  std::mt19937 g(7);
  std::string out(n, '\0');
  for (char& c : out) c = char(g());
  return out;
}
// The file names carry the pair without its underscore: "de_en" becomes "deen". A pair without an
// underscore would make erase() throw. The map sorts by type, giving lex, model, vocab; tests rely
// on that order when they pick files[0] or files[1].
Files filesOf(const std::string& pair) {
  std::string short_ = pair;
  short_.erase(short_.find('_'), 1);
  // 3 << 19 is 1572864 bytes. Being static, the block is generated once and then copied.
  static const std::string big = noise(3 << 19);
  const std::string model = pair == "de_en" ? big : std::string(3000, 'm') + pair;
  return {{"model", {"model." + short_ + ".intgemm.alphas.bin", model}},
          {"lex", {"lex.50.50." + short_ + ".s2t.bin", "LEX " + pair}},
          {"vocab", {"vocab." + short_ + ".spm", "VOCAB " + pair}}};
}

// A file server standing in for the model store; paths under "/hold/" wait for release().
class Store {
 public:
  // Binds before the thread starts, so the port is known when base() is called, and returns only
  // once the server is running.
  Store() {
    srv_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mu_);
      hits_++;
      // The wait gives up mu_ while it sleeps, so other requests and add() go on while this one is
      // held.
      if (req.path.starts_with("/hold/")) cv_.wait(lock, [&] { return released_; });
      // The lookup comes after the wait, so a held request also finds a file added in the
      // meantime.
      auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    port_ = srv_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    while (!srv_.is_running()) std::this_thread::yield();
  }
  // Releases first: a handler still waiting under "/hold/" would keep the server thread from
  // ending, and join() would hang.
  ~Store() {
    release();
    srv_.stop();
    thread_.join();
  }
  // Takes the lock because handlers read the map on server threads. Adding a path again replaces
  // its bytes.
  void add(const std::string& path, std::string bytes) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(bytes);
  }
  // One way only: once released, later "/hold/" requests pass straight through. The flag is set
  // under the mutex, so a handler between its check and its sleep cannot miss the wake-up.
  void release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  httplib::Server srv_;
  std::thread thread_;
  int port_ = 0;
  // Guards released_, hits_ and files_, which the handlers share with the test's thread.
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  int hits_ = 0;
  std::map<std::string, std::string> files_;
};

// Each test starts with two built-in packs, no pack installed by the fixture, and a catalogue
// whose files all come from the store.
class MTRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    standin = dir.path() / "standin";
    mt = standin / "mt";
    env.set("BRINMAR_STANDIN", standin.string());
    // Built-in stand-ins: en_ru and ru_en, gzipped as packed.
    for (const char* pair : {"en_ru", "ru_en"}) {
      // Built-in folders drop the underscore ("en_ru" lies in "enru"), unlike the folders under
      // "lang". Erasing index 2 fits because the first code has two letters.
      std::string folder = pair;
      folder.erase(2, 1);
      Json files = Json::object();
      for (const auto& [type, f] : filesOf(pair)) {
        put(mt / "models" / folder / (f.first + ".gz"), gzip(f.second));
        // The size is that of the unpacked bytes, although the file on disk is gzipped.
        files[type] = Json{{"name", f.first}, {"version", "2.1"}, {"size", f.second.size()}};
      }
      put(mt / "models" / folder / "pack.json",
          jsonText(Json{{"pair", ""},
                        {"from", std::string(pair).substr(0, 2)},
                        {"to", std::string(pair).substr(3)},
                        {"files", files},
                        {"size", 0}}));
    }
    put(mt / "bergamot-translator.js", "var engine = 1;");
    // The length is given because the text starts with a NUL byte; without it the string would end
    // up empty.
    put(mt / "bergamot-translator.wasm.gz", gzip(std::string("\0asm-standin", 12)));
    // The catalogue: de both ways, ru both ways, mt only to English; every file in the store.
    Json langs = Json::object();
    for (auto [code, dirs] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"de", {"fromEn", "toEn"}}, {"ru", {"fromEn", "toEn"}}, {"mt", {"toEn"}}}) {
      for (const std::string& d : dirs) {
        // For "de", "fromEn" gives en_de and "toEn" gives de_en.
        const std::string pair = d == "fromEn" ? "en_" + code : code + "_en";
        Json list = Json::array();
        for (const auto& [type, f] : filesOf(pair)) {
          const std::string loc = "main-workspace/translations-models/" + pair + "-" + type;
          list.push_back(Json{{"type", type},
                              {"name", f.first},
                              {"size", f.second.size()},
                              {"sha256", sha(f.second)},
                              {"loc", loc}});
          // The location has no leading slash because the store's base address ends in one. The
          // store looks up the request path, which begins with a slash, so it is added here.
          store.add("/" + loc, f.second);
        }
        langs[code][d] = Json{{"version", "2.1"}, {"files", list}};
      }
    }
    catalog = Json{{"source", "x"}, {"cdn", store.base()}, {"langs", langs}};
    writeCatalog();
  }
  // The store is released before the reset, so a download still held there, as after a failed
  // assertion, is not left waiting.
  void TearDown() override {
    store.release();
    resetMTForTest();
    RouteTest::TearDown();
  }
  // Edits to `catalog` reach the routes only through this call, which writes the file and then
  // drops the state built from the old one.
  void writeCatalog() {
    put(mt / "catalog.json", jsonText(catalog));
    resetMTForTest();
  }
  // A GET under /mt/ without the token.
  httplib::Result raw(const std::string& path, const httplib::Headers& h = {}) {
    httplib::Client c("127.0.0.1", listener.port());
    // Leaves the body as it was sent, so that a test can tell gzipped bytes from inflated ones.
    c.set_decompress(false);
    return c.Get(path, h);
  }
  // Installs a downloaded pack as a download leaves it.
  void install(const std::string& pair) {
    // Writes the folder directly, with no request and no digest check, so a test can damage single
    // files afterwards.
    Json files = Json::object();
    for (const auto& [type, f] : filesOf(pair)) {
      put(fs::path(data) / "lang" / pair / f.first, f.second);
      files[type] = Json{{"name", f.first}, {"version", "2.1"}, {"size", f.second.size()}};
    }
    put(fs::path(data) / "lang" / pair / "pack.json", jsonText(Json{{"pair", ""},
                                                                    {"from", pair.substr(0, 2)},
                                                                    {"to", pair.substr(3)},
                                                                    {"files", files},
                                                                    {"size", 0}}));
  }
  // Asks the pack list in-process, not through the route, so it shows what is installed even when
  // no response is examined.
  std::vector<std::string> pairs() {
    std::vector<std::string> out;
    for (const mtPack& p : mtPacks()) out.push_back(p.pair);
    return out;
  }
  // Waits for the background work first, so the jobs returned are in their final state.
  Json waitJobs() {
    mtWaitForTest();
    return json("GET", "/api/mt")["jobs"];
  }
  httplib::Response upload(const std::string& zip) {
    httplib::Client c("127.0.0.1", listener.port());
    httplib::MultipartFormDataItems items = {{"file", zip, "packs.zip", "application/zip"}};
    auto r = c.Post("/api/mt/import", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    // EXPECT_TRUE does not stop the test, so a failed connection yields an empty response instead
    // of a null dereference, and the caller's status check fails.
    return r ? *r : httplib::Response{};
  }

  EnvGuard env;
  Store store;
  fs::path standin, mt;
  Json catalog;
};

// The entries of a ZIP as libzip reads them: name → (stored?, bytes).
std::vector<std::tuple<std::string, bool, std::string>> unzipAll(const std::string& bytes) {
  std::vector<std::tuple<std::string, bool, std::string>> out;
  zip_error_t err;
  zip_error_init(&err);
  // The 0 means libzip does not own the buffer: `bytes` has to outlive the open archive.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  // ZIP_CHECKCONS adds consistency checks on open, so a badly formed export fails here and not at
  // some entry.
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  EXPECT_NE(z, nullptr) << zip_error_strerror(&err);
  // An empty result alone would look like an empty archive; the failed expectation above tells the
  // two apart.
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); i++) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    EXPECT_EQ(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    out.emplace_back(st.name, st.comp_method == ZIP_CM_STORE, data);
  }
  // Nothing was changed, so the archive is dropped without a write. This also frees the source.
  zip_discard(z);
  return out;
}

// A ZIP of (name, bytes) entries, deflated, as another tool would write it.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  // zip_close() gives up one reference to the source. The extra one keeps the finished archive in
  // memory, where it can be read back below.
  zip_source_keep(src);
  for (const auto& [name, bytes] : entries)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0),
                 ZIP_FL_OVERWRITE);
  // Compression and writing happen here. The entries were added without a copy, so the caller's
  // strings must live until this point.
  zip_close(z);
  std::string out;
  zip_source_open(src);
  char buf[4096];
  zip_int64_t n;
  while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  zip_source_close(src);
  // Drops the reference taken by zip_source_keep().
  zip_source_free(src);
  return out;
}

// The order is lex, model, vocab, then the record. Tests rely on it: index 1 is the model and
// back() is pack.json. With prefix "Brinmar-lang/" and pair "en_de" the first name is
// "Brinmar-lang/en_de/lex.50.50.ende.s2t.bin".
std::vector<std::pair<std::string, std::string>> packEntries(const std::string& prefix,
                                                             const std::string& pair) {
  std::vector<std::pair<std::string, std::string>> out;
  Json files = Json::object();
  for (const auto& [type, f] : filesOf(pair)) {
    out.emplace_back(prefix + pair + "/" + f.first, f.second);
    files[type] = Json{{"name", f.first}, {"version", "2.1"}, {"size", f.second.size()}};
  }
  out.emplace_back(prefix + pair + "/pack.json", jsonText(Json{{"pair", ""},
                                                               {"from", pair.substr(0, 2)},
                                                               {"to", pair.substr(3)},
                                                               {"files", files},
                                                               {"size", 0}}));
  return out;
}

TEST_F(MTRoutes, ServesTheEngineAndPackFilesOnlyByTheirPathForms) {
  install("de_en");
  const std::string model = filesOf("en_ru").at("model").second;

  auto r = raw("/mt/engine.js");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache");

  r = raw("/mt/m/en_ru/model", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Encoding"), "gzip");
  // Equal to the packed file byte for byte: a client that takes gzip gets it as it lies on disk.
  EXPECT_EQ(r->body, gzip(model));
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(gzip(model).size()));
  r = raw("/mt/m/en_ru/model");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(r->body, model);  // inflated
  r = raw("/mt/engine.wasm");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/wasm");
  EXPECT_EQ(r->body, std::string("\0asm-standin", 12));

  r = raw("/mt/m/de_en/lex");  // a downloaded pack from its folder
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, filesOf("de_en").at("lex").second);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/octet-stream");
  // Sends the server's own Last-Modified back, so the file counts as unchanged and no body is
  // needed.
  auto again =
      raw("/mt/m/de_en/lex", {{"If-Modified-Since", r->get_header_value("Last-Modified")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);

  // A real file name in place of its type, a hyphen in the pair, an extra segment, a pair that is
  // not installed, an unknown type, dot segments and the pack's own record must all look like the
  // same plain 404.
  for (const char* bad :
       {"/mt/m/en_ru/model.enru.intgemm.alphas.bin", "/mt/m/en-ru/model", "/mt/m/en_ru/model/x",
        "/mt/m/fr_en/model", "/mt/m/en_ru/srcvocab", "/mt/m/de_en/../../profile.json",
        "/mt/m/de_en/pack.json", "/mt/engine", "/mt/", "/mt/m/"}) {
    r = raw(bad);
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 404) << bad;
    EXPECT_EQ(r->body, "404 page not found\n") << bad;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache") << bad;
  }

  // The plain request needs this file inflated, so the damage shows as a 500 whose text names the
  // bad header.
  put(mt / "models/enru/model.enru.intgemm.alphas.bin.gz", "not gzip at all");
  r = raw("/mt/m/en_ru/model");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_NE(r->body.find("header"), std::string::npos) << r->body;
}

TEST_F(MTRoutes, ListsOnlyWholePacksAndBuiltInPairsWin) {
  install("de_en");
  install("en_de");
  install("mt_en");
  install("en_ru");                                            // shadowed by the built-in pack
  put(fs::path(data) / "lang/en_de/vocab.ende.spm", "short");  // wrong size
  // The record now says "de" and lists the deen files, which does not fit the folder mt_en, so the
  // pack must not be listed.
  put(fs::path(data) / "lang/mt_en/pack.json", get(fs::path(data) / "lang/de_en/pack.json"));
  // A work folder of a download begins with a dot and must never appear as a pack.
  fs::create_directories(fs::path(data) / "lang/.de_en.tmp");

  Json j = json("GET", "/api/mt");
  std::vector<std::string> got;
  for (const Json& p : j["packs"]) got.push_back(p["pair"]);
  EXPECT_EQ(got, (std::vector<std::string>{"de_en", "en_ru", "ru_en"}));
  EXPECT_EQ(j["packs"][1]["builtin"], true);
  EXPECT_FALSE(j["packs"][0].contains("builtin"));
  int64_t sum = 0;
  for (const auto& [type, f] : filesOf("de_en")) sum += int64_t(f.second.size());
  EXPECT_EQ(j["packs"][0]["size"], sum);
  // Languages come sorted by code: de, mt, ru. Since mt has only the direction to English, its
  // entry has no "fromEn" key.
  EXPECT_EQ(jsonText(j["catalog"][1]), R"({"code":"mt","toEn":)" + std::to_string([] {
                                         int64_t n = 0;
                                         for (const auto& [t, f] : filesOf("mt_en"))
                                           n += int64_t(f.second.size());
                                         return n;
                                       }()) +
                                           "}");
  EXPECT_EQ(j["catalog"].size(), 3u);
  EXPECT_EQ(j["myLang"], "");
  EXPECT_EQ(raw("/mt/m/en_de/model")->status, 404);
  EXPECT_EQ(raw("/mt/m/mt_en/model")->status, 404);

  // An unreadable catalogue must leave the route working, with an empty list.
  put(mt / "catalog.json", "{broken");
  resetMTForTest();
  EXPECT_EQ(json("GET", "/api/mt")["catalog"], Json::array());
}

TEST_F(MTRoutes, DownloadFetchesEachDirectionAndChecksItsDigest) {
  // Both directions of ru are built in, so there is nothing to fetch and no job starts.
  EXPECT_EQ(json("POST", "/api/mt/download", R"({"code":"ru"})")["jobs"], Json::array());
  EXPECT_EQ(errCode("POST", "/api/mt/download", R"({"code":"xx"})"), "mt_lang");

  json("POST", "/api/mt/download", R"({"code":"de"})");
  Json jobs = waitJobs();
  ASSERT_EQ(jobs.size(), 1u);
  int64_t total = 0;
  for (const char* pair : {"de_en", "en_de"})
    for (const auto& [type, f] : filesOf(pair)) total += int64_t(f.second.size());
  // Total and done count the bytes of both directions together. A job that ends well has no "err"
  // key.
  EXPECT_EQ(jsonText(jobs[0]), R"({"code":"de","total":)" + std::to_string(total) + R"(,"done":)" +
                                   std::to_string(total) + R"(,"state":"ok"})");
  EXPECT_EQ(pairs(), (std::vector<std::string>{"de_en", "en_de", "en_ru", "ru_en"}));
  const fs::path pj = fs::path(data) / "lang/en_de/pack.json";
  struct stat st {};
  ASSERT_EQ(::stat(pj.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto f = filesOf("en_de");
  // Compares the whole record as text, which fixes the key order, the one-space indent and the
  // missing final newline.
  EXPECT_EQ(get(pj),
            "{\n \"pair\": \"\",\n \"from\": \"en\",\n \"to\": \"de\",\n \"files\": {\n"
            "  \"lex\": {\n   \"name\": \"" +
                f.at("lex").first + "\",\n   \"version\": \"2.1\",\n   \"size\": " +
                std::to_string(f.at("lex").second.size()) +
                "\n  },\n  \"model\": {\n"
                "   \"name\": \"" +
                f.at("model").first +
                "\",\n   \"version\": \"2.1\",\n"
                "   \"size\": " +
                std::to_string(f.at("model").second.size()) +
                "\n  },\n  \"vocab\": {\n   \"name\": \"" + f.at("vocab").first +
                "\",\n   \"version\": \"2.1\",\n   \"size\": " +
                std::to_string(f.at("vocab").second.size()) + "\n  }\n },\n \"size\": 0\n}");
  EXPECT_FALSE(fs::exists(fs::path(data) / "lang/.en_de.tmp"));
  EXPECT_EQ(raw("/mt/m/en_de/vocab")->body, f.at("vocab").second);
}

TEST_F(MTRoutes, AFailingSecondDirectionKeepsTheFirstAndEndsTheJobInError) {
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
    const char* err;
  };
  // The order of filesOf() makes files[0] the lex file and files[1] the model. The first case gets
  // a 404 from the store; in the second the bytes arrive whole but do not match the digest.
  const std::vector<Case> cases = {
      {"missing file", [](Json& c) { c["langs"]["de"]["fromEn"]["files"][0]["loc"] = "gone"; },
       "mt_net"},
      {"damaged file",
       [](Json& c) { c["langs"]["de"]["fromEn"]["files"][1]["sha256"] = std::string(64, '0'); },
       "mt_bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A de_en left by the previous case would satisfy the check on pairs() even if this case had
    // not fetched it.
    fs::remove_all(fs::path(data) / "lang");
    Json spoiled = catalog;
    c.spoil(spoiled);
    put(mt / "catalog.json", jsonText(spoiled));
    resetMTForTest();
    // Leftovers of a broken-off download must neither block the new one nor survive its failure.
    fs::create_directories(fs::path(data) / "lang/.en_de.tmp/stale");
    json("POST", "/api/mt/download", R"({"code":"de"})");
    Json jobs = waitJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["state"], "err");
    EXPECT_EQ(jobs[0]["err"], c.err);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"de_en", "en_ru", "ru_en"}));  // toEn first
    EXPECT_FALSE(fs::exists(fs::path(data) / "lang/.en_de.tmp"));
  }
}

TEST_F(MTRoutes, ASecondDownloadWhileOneRunsIsIgnored) {
  catalog["langs"]["de"]["toEn"]["files"][0]["loc"] = "hold/x";
  // files[0] and begin() are both the lex file, so the held path serves bytes that match the
  // catalogue's size and digest. Only the wait differs.
  store.add("/hold/x", filesOf("de_en").begin()->second.second);
  writeCatalog();
  json("POST", "/api/mt/download", R"({"code":"de","dirs":["toEn"]})");
  // The first job cannot finish while the store holds its file, so "run" does not depend on
  // timing.
  Json jobs = json("POST", "/api/mt/download", R"({"code":"de"})")["jobs"];
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]["state"], "run");
  int64_t total = 0;
  for (const auto& [type, f] : filesOf("de_en")) total += int64_t(f.second.size());
  EXPECT_EQ(jobs[0]["total"], total);  // the first request's directions only
  store.release();
  jobs = waitJobs();
  EXPECT_EQ(jobs[0]["state"], "ok");
  EXPECT_EQ(pairs(), (std::vector<std::string>{"de_en", "en_ru", "ru_en"}));
}

// en_de is well formed and in the catalogue but not installed, and is refused with the same code
// as a malformed pair.
TEST_F(MTRoutes, RemoveRefusesBuiltInAndUnknownPairs) {
  install("de_en");
  for (auto [body, code] :
       std::vector<std::pair<std::string, std::string>>{{R"({"pair":"en_ru"})", "mt_builtin"},
                                                        {R"({"pair":"en_de"})", "bad_request"},
                                                        {R"({"pair":"de-en"})", "bad_request"},
                                                        {R"({"pair":"../x_y"})", "bad_request"}})
    EXPECT_EQ(errCode("POST", "/api/mt/remove", body), code) << body;
  Json j = json("POST", "/api/mt/remove", R"({"pair":"de_en"})");
  // The two built-in packs are left.
  EXPECT_EQ(j["packs"].size(), 2u);
  EXPECT_FALSE(fs::exists(fs::path(data) / "lang/de_en"));
}

TEST_F(MTRoutes, ExportWritesStoredEntriesThatImportTakesBack) {
  install("de_en");
  install("en_de");
  // The built-in pair and the unknown one are skipped without an error. Two packs of three files
  // and a record each give the 8 entries.
  httplib::Response r = call("GET", "/api/mt/export?pairs=en_ru,de_en,nope_xx,en_de");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "application/zip");
  EXPECT_EQ(r.get_header_value("Content-Disposition"),
            "attachment; filename=\"Brinmar-Mail-languages.zip\"");
  auto entries = unzipAll(r.body);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(std::get<0>(entries[0]), "Brinmar-lang/de_en/pack.json");
  EXPECT_EQ(std::get<0>(entries[4]), "Brinmar-lang/en_de/pack.json");
  for (const auto& [name, stored, bytes] : entries) {
    EXPECT_TRUE(stored) << name;
    // Cuts the 13 characters of "Brinmar-lang/", which leaves the path under "lang".
    EXPECT_EQ(bytes, get(fs::path(data) / "lang" / name.substr(13))) << name;
  }
  for (const char* q : {"", "?pairs=en_ru,ru_en"}) {
    r = call("GET", std::string("/api/mt/export") + q);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(unzipAll(r.body).empty()) << q;
    EXPECT_EQ(r.body.size(), 22u);  // the end record alone
  }

  const std::string zip = call("GET", "/api/mt/export?pairs=de_en,en_de").body;
  // With the installed packs gone, the four packs listed at the end are the two imported ones and
  // the two built-in ones.
  fs::remove_all(fs::path(data) / "lang");
  r = upload(zip);
  EXPECT_EQ(r.status, 200) << r.body;
  auto j = jsonParse(r.body);
  ASSERT_TRUE(j);
  EXPECT_EQ(jsonText((*j)["added"]), R"(["de_en","en_de"])");
  EXPECT_EQ((*j)["packs"].size(), 4u);
}

TEST_F(MTRoutes, ImportTakesOnlyPacksThatCheckAgainstTheCatalogue) {
  // Two folders deeper, deflated, beside a tampered pack and stray entries.
  auto entries = packEntries("backup/ship/Brinmar-lang/", "de_en");
  auto tampered = packEntries("Brinmar-lang/", "en_de");
  // One flipped bit leaves the size as it was, so only the digest can reveal the change.
  tampered[1].second[0] ^= 1;  // the model file, same size
  entries.insert(entries.end(), tampered.begin(), tampered.end());
  entries.emplace_back("readme.txt", "x");
  entries.emplace_back("Brinmar-lang/.x_y/pack.json", "{}");
  const std::string zip = zipOf(entries);
  ASSERT_GT(zip.size(), size_t(1) << 20);  // past the body limit of the routes that read whole
  httplib::Response r = upload(zip);
  ASSERT_EQ(r.status, 200) << r.body;
  // A rejected pack does not fail the upload as long as another one is taken.
  EXPECT_EQ(jsonText((*jsonParse(r.body))["added"]), R"(["de_en"])");
  EXPECT_EQ(pairs(), (std::vector<std::string>{"de_en", "en_ru", "ru_en"}));
  EXPECT_FALSE(fs::exists(fs::path(data) / "lang/.en_de.imp"));

  // With no pack taken the upload fails. The archive itself was readable, so there is no "detail",
  // unlike the next case, where the ZIP cannot be opened.
  r = upload(zipOf(tampered));
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body.find("detail"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find(R"("code":"mt_import")"), std::string::npos) << r.body;
  r = upload("not a zip file");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find(R"("code":"mt_import","detail":")"), std::string::npos) << r.body;

  httplib::Client c("127.0.0.1", listener.port());
  // The upload is looked for under the field name "file"; a part with another name counts as a bad
  // request.
  auto none = c.Post("/api/mt/import", {{"X-BQX", token}},
                     httplib::MultipartFormDataItems{{"other", "x", "a.zip", "application/zip"}});
  ASSERT_TRUE(none);
  EXPECT_NE(none->body.find(R"("code":"bad_request")"), std::string::npos) << none->body;
}

TEST_F(MTRoutes, AnImportThatCannotBeInstalledKeepsTheOldPack) {
  install("de_en");
  const std::string old = get(fs::path(data) / "lang/de_en/pack.json");
  auto entries = packEntries("Brinmar-lang/", "de_en");
  // The trailing space keeps the JSON valid but changes its bytes, so the test can tell whether
  // the old or the new record is on disk.
  entries.back().second += " ";  // a new record of the same pack
  const std::string zip = zipOf(entries);
  put(mt / "pack-write-fails", "");  // its record cannot be written: the pair is rejected
  httplib::Response r = upload(zip);
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_EQ(get(fs::path(data) / "lang/de_en/pack.json"), old);
  EXPECT_EQ(pairs(), (std::vector<std::string>{"de_en", "en_ru", "ru_en"}));
  EXPECT_FALSE(fs::exists(fs::path(data) / "lang/.de_en.imp"));

  fs::remove(mt / "pack-write-fails");
  r = upload(zip);
  EXPECT_EQ(r.status, 200) << r.body;
  // The same archive now replaces the pack, and the folder that held the old one during the swap
  // is gone.
  EXPECT_EQ(get(fs::path(data) / "lang/de_en/pack.json"), old + " ");
  EXPECT_FALSE(fs::exists(fs::path(data) / "lang/.de_en.old"));
}

}  // namespace
}  // namespace brinmar
