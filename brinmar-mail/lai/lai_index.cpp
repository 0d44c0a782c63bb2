// The local engine's document index: the passages of the ship folders' files with their
// 8-bit embedding vectors, kept current by a background loop and cached in "index.gob".

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "folders/folders.h"
#include "lai/lai.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kMagic = "BXIX";
// The most passages sent in one embedding request; a failed request leaves at most this many
// without their new vectors.
constexpr size_t kBatch = 16;
constexpr int kWalkMax = 20'000;

// Writes the lowest byte first whatever the machine's own order, so 300 becomes 2c 01 00 00. The
// reader's uint() reverses this.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out += char((v >> (8 * i)) & 0xff);
}
void putU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; i++) out += char((v >> (8 * i)) & 0xff);
}
// The length goes in front, so the text may hold any byte, zero and line breaks included.
void putStr(std::string& out, std::string_view s) {
  putU32(out, uint32_t(s.size()));
  out += s;
}

// A bounds-checked reader of the cache file's bytes.
struct reader {
  std::string_view d;
  // Once false it stays false, so a run of reads can be checked once at its end.
  bool ok = true;
  // Only checks that n bytes are left; the caller removes them from d after using them.
  bool take(size_t n) {
    if (!ok || d.size() < n) ok = false;
    return ok;
  }
  uint64_t uint(int bytes) {
    if (!take(size_t(bytes))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
      v |= uint64_t(static_cast<unsigned char>(d[size_t(i)])) << (8 * i);
    d.remove_prefix(size_t(bytes));
    return v;
  }
  // After an earlier failure n is 0, but take() still refuses, so the result is empty and the
  // failure is kept.
  std::string str() {
    const size_t n = uint(4);
    if (!take(n)) return {};
    std::string s(d.substr(0, n));
    d.remove_prefix(n);
    return s;
  }
};

std::string baseName(std::string_view rel) {
  const size_t slash = rel.rfind('/');
  return std::string(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
}

Time wallNow() { return Time::fromSys(std::chrono::system_clock::now()); }

}  // namespace

// Removes the documents at the given positions and renumbers the passages of the rest. With three
// documents and drop {1}, the table becomes 0, -1, 1, so passages of document 2 now point to 1.
// Order is kept, and passages whose document number is out of range go too. Positions remembered
// from before the call are no longer valid.
void laiIndex::compact(const std::set<size_t>& drop) {
  std::vector<int32_t> to(docs.size(), -1);
  std::vector<laiDoc> keep;
  for (size_t i = 0; i < docs.size(); i++) {
    if (drop.contains(i)) continue;
    to[i] = int32_t(keep.size());
    keep.push_back(std::move(docs[i]));
  }
  std::vector<laiChunk> kept;
  for (laiChunk& c : chunks) {
    if (c.doc < 0 || size_t(c.doc) >= to.size() || to[size_t(c.doc)] < 0) continue;
    c.doc = to[size_t(c.doc)];
    kept.push_back(std::move(c));
  }
  docs = std::move(keep);
  chunks = std::move(kept);
}

// The field order here is the file format and must match decodeIndex step by step. The lower-cased
// search text is not written, since it can be rebuilt from the rest.
std::string encodeIndex(const laiIndex& ix) {
  std::string out(kMagic);
  putU32(out, uint32_t(ix.ver));
  putU32(out, uint32_t(ix.docs.size()));
  for (const laiDoc& d : ix.docs) {
    putStr(out, d.folder);
    putStr(out, d.rel);
    putU64(out, uint64_t(d.size));
    putU64(out, uint64_t(d.mtime));
    putStr(out, d.err);
    putU32(out, uint32_t(d.chunks));
  }
  putU32(out, uint32_t(ix.chunks.size()));
  for (const laiChunk& c : ix.chunks) {
    putU32(out, uint32_t(c.doc));
    out += char(uint16_t(c.page) & 0xff);
    out += char(uint16_t(c.page) >> 8);
    putStr(out, c.text);
    putU32(out, uint32_t(c.q.size()));
    out.append(reinterpret_cast<const char*>(c.q.data()), c.q.size());
  }
  return out;
}

// Accepts the data only if it is whole: wrong magic, another version, a short field or bytes left
// over all give nullopt, never a partial index.
std::optional<laiIndex> decodeIndex(std::string_view data) {
  if (!data.starts_with(kMagic)) return std::nullopt;
  reader r{data.substr(kMagic.size())};
  laiIndex ix;
  ix.ver = int32_t(r.uint(4));
  if (!r.ok || ix.ver != 1) return std::nullopt;
  const size_t nd = r.uint(4);
  // The count comes from the file and may be damaged, so nothing is reserved for it and the loop
  // stops at the first field that runs short.
  for (size_t i = 0; r.ok && i < nd; i++) {
    laiDoc d;
    d.folder = r.str();
    d.rel = r.str();
    d.size = int64_t(r.uint(8));
    d.mtime = int64_t(r.uint(8));
    d.err = r.str();
    d.chunks = int32_t(r.uint(4));
    ix.docs.push_back(std::move(d));
  }
  const size_t nc = r.uint(4);
  for (size_t i = 0; r.ok && i < nc; i++) {
    laiChunk c;
    c.doc = int32_t(r.uint(4));
    c.page = int16_t(uint16_t(r.uint(2)));
    c.text = r.str();
    const size_t nq = r.uint(4);
    // Leaving the loop here keeps r.ok false, which makes the check below reject the whole file.
    if (!r.take(nq)) break;
    c.q.assign(reinterpret_cast<const int8_t*>(r.d.data()),
               reinterpret_cast<const int8_t*>(r.d.data()) + nq);
    r.d.remove_prefix(nq);
    ix.chunks.push_back(std::move(c));
  }
  if (!r.ok || !r.d.empty()) return std::nullopt;
  // Must wait until all documents are read, because the search text includes the document's name.
  for (laiChunk& c : ix.chunks) c.low = laiSearchText(ix, c);
  return ix;
}

// Shrinks each component to one byte. 508 is 4 × 127, so 0.25 already reaches the top: 0.1 gives
// 50.8 and is stored as 51, while 0.3 gives 152.4 and is clipped to 127. The lower limit of -127
// keeps the range symmetric.
std::vector<int8_t> quant(const std::vector<float>& v) {
  std::vector<int8_t> out(v.size());
  for (size_t i = 0; i < v.size(); i++) {
    const double x = std::round(double(v[i]) * 508.0);
    out[i] = int8_t(std::clamp(x, -127.0, 127.0));
  }
  return out;
}

std::string laiSearchText(const laiIndex& ix, const laiChunk& c) {
  return toLower(c.text) + " " + toLower(laiDocLabel(ix, c));
}

// Gives the file name without folders or its last extension, so "logs/Noon report 12.pdf" becomes
// "Noon report 12". A passage with no valid document gets an empty label.
std::string laiDocLabel(const laiIndex& ix, const laiChunk& c) {
  if (c.doc < 0 || size_t(c.doc) >= ix.docs.size()) return {};
  std::string name = baseName(ix.docs[size_t(c.doc)].rel);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

// Callers hold idxMu. The file is tried once: if it is missing or damaged, the empty index stays
// in idx and later calls return that.
laiIndex& lai::load() {
  if (idx) return *idx;
  idx = std::make_shared<laiIndex>();
  if (auto data = readFile(laiDir() + "/index.gob"))
    if (auto ix = decodeIndex(*data)) *idx = std::move(*ix);
  return *idx;
}

// Callers hold idxMu so the index stands still while it is encoded. The bytes go to a temporary
// file that is renamed over the cache only after a good write, so a failed save leaves the
// previous cache in place.
void lai::saveIdx() {
  if (!idx) return;
  std::error_code ec;
  fs::create_directories(laiDir(), ec);
  const std::string tmp = laiDir() + "/index.gob.tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) return;
  const std::string bytes = encodeIndex(*idx);
  for (size_t at = 0; at < bytes.size() && out; at += 4096)
    out.write(bytes.data() + at, std::streamsize(std::min<size_t>(4096, bytes.size() - at)));
  // Flushing before the check brings out errors of data that was still buffered.
  out.flush();
  const bool good = bool(out);
  out.close();
  if (!good || out.fail()) {
    fs::remove(tmp, ec);
    return;
  }
  fs::rename(tmp, laiDir() + "/index.gob", ec);
  if (ec) fs::remove(tmp, ec);
}

// Returns one vector per text, in the order of the texts, or an error for the whole batch. Callers
// can therefore pair results with their inputs by position.
Result<std::vector<std::vector<float>>> lai::embed(const laiCtx& ctx,
                                                   const std::vector<std::string>& texts) {
  auto p = proc(ctx, "b");
  if (!p) return std::unexpected(p.error());
  NetReq req{.url = fmt::format("http://127.0.0.1:{}/v1/embeddings", p->port)};
  req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + key}};
  req.body = jsonText(Json{{"input", texts}, {"model", "b"}});
  req.timeout = 600s;
  req.maxBody = 256u << 20;
  req.onProgress = [&ctx] { return !ctx.done(); };
  auto r = httpSend(req);
  if (!r) {
    // A stopped request also comes back as a failed one; asking the context first reports the stop
    // and not an engine fault.
    if (ctx.done()) return std::unexpected(ctx.why());
    return fail("lai_run", r.error().detail.empty() ? r.error().code : r.error().detail);
  }
  touch("b");
  if (r->status != 200)
    return fail("lai_run", fmt::format("{} {}", laiStatusLine(r->status),
                                       std::string_view(r->body).substr(0, 400)));
  std::vector<std::vector<float>> out(texts.size());
  std::vector<bool> got(texts.size(), false);
  try {
    const Json j = Json::parse(r->body);
    for (const Json& e : j.at("data")) {
      // Vectors are placed by the index each entry carries, not by their order in the reply.
      const int64_t i = e.at("index").get<int64_t>();
      if (i < 0 || size_t(i) >= texts.size()) continue;
      std::vector<float> v = e.at("embedding").get<std::vector<float>>();
      double sum = 0;
      for (float x : v) sum += double(x) * double(x);
      // Scales the vector to length 1, so (3, 4) becomes (0.6, 0.8); quant() has a fixed scale and
      // counts on such small components. A zero vector is left alone to avoid dividing by zero.
      if (sum != 0) {
        const float f = float(1.0 / std::sqrt(sum));
        for (float& x : v) x *= f;
      }
      out[size_t(i)] = std::move(v);
      got[size_t(i)] = true;
    }
  } catch (const Json::exception& e) {
    return fail("lai_run", e.what());
  }
  for (bool g : got)
    if (!g) return fail("lai_run", "embedding missing");
  return out;
}

// One full pass: compare the folders with the index, drop what is gone or changed, read new files,
// then embed passages that lack a vector. runMu lets one pass run at a time. idxMu is released for
// the folder walk, file reading and embedding, so after each retaking the pass checks that idx is
// still the object it started with and gives up if not.
void lai::indexOnce(const laiCtx& ctx) {
  std::lock_guard run(runMu);
  {
    std::lock_guard lock(mu);
    ixRun = true;
  }
  // Clears the running mark and records the end time on every way out, early returns included. It
  // is declared after the runMu guard, so it acts before the next pass can begin.
  struct ended {
    lai& l;
    ~ended() {
      std::lock_guard lock(l.mu);
      l.ixRun = false;
      l.ixAt = wallNow();
    }
  } endGuard{*this};

  using key = std::pair<std::string, std::string>;
  std::shared_ptr<laiIndex> mine;
  std::map<key, std::pair<int64_t, int64_t>> stamps;
  {
    std::lock_guard lock(idxMu);
    load();
    mine = idx;
    // Copying the stamps lets the walk below compare files without holding the lock.
    for (const laiDoc& d : mine->docs) stamps[{d.folder, d.rel}] = {d.size, d.mtime};
  }
  struct toRead {
    std::string folder;
    fwFile f;
  };
  std::set<key> seen, changed;
  std::vector<toRead> todo;
  for (const auto& [id, root] : laiFolders()) {
    FolderWalk w = walkFolder(root, true, kWalkMax, {});
    if (w.err) continue;
    for (fwFile& f : w.files) {
      const size_t dot = f.rel.rfind('.');
      const size_t slash = f.rel.rfind('/');
      // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension and is
      // skipped.
      if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) continue;
      if (!laiReads(std::string_view(f.rel).substr(dot)) || f.size > kLaiMaxFile || f.cloud)
        continue;
      key k{id, f.rel};
      seen.insert(k);
      auto it = stamps.find(k);
      // The same conversion is used when the document is stored; if the two differed, unchanged
      // files would look changed on each pass.
      const int64_t mt = f.mtime.sub(Time::fromUnix(0)).count() / 1'000'000;
      // Any difference counts, so a file replaced by an older copy is read again too.
      if (it != stamps.end() && it->second == std::pair{f.size, mt}) continue;
      if (it != stamps.end()) changed.insert(k);
      todo.push_back({id, std::move(f)});
    }
  }
  bool touched = false;
  {
    std::lock_guard lock(idxMu);
    if (idx != mine) return;
    std::set<size_t> drop;
    for (size_t i = 0; i < mine->docs.size(); i++) {
      const key k{mine->docs[i].folder, mine->docs[i].rel};
      if (!seen.contains(k) || changed.contains(k)) drop.insert(i);
    }
    if (!drop.empty()) {
      // Dropping happens before anything is appended, so the document numbers given out below stay
      // valid for the rest of the pass.
      mine->compact(drop);
      touched = true;
    }
  }
  for (size_t i = 0; i < todo.size(); i++) {
    if (ctx.done()) return;
    const toRead& t = todo[i];
    std::string text, err;
    auto data = readFile(t.f.abs);
    if (!data) {
      // A file that can't be read is still stored, with its error and stamp, so later passes leave
      // it alone until its size or time changes.
      err = data.error().text();
    } else if (auto tx = laiText(t.f.rel, *data); tx) {
      text = std::move(*tx);
    } else {
      err = tx.error().text();
    }
    laiPassages ps = laiChunks(text, 700);
    const size_t n = std::min(ps.texts.size(), kLaiMaxChunks);
    // Held to the end of the round, so other threads see the document together with all its
    // passages.
    std::lock_guard lock(idxMu);
    if (idx != mine) return;
    const int64_t mt = t.f.mtime.sub(Time::fromUnix(0)).count() / 1'000'000;
    mine->docs.push_back(laiDoc{t.folder, t.f.rel, t.f.size, mt, err, int32_t(n)});
    const int32_t pos = int32_t(mine->docs.size() - 1);
    for (size_t c = 0; c < n; c++) {
      mine->chunks.push_back(laiChunk{pos, ps.pages[c], std::move(ps.texts[c]), {}});
      // Runs after both the document and the passage are in place, because the label is looked up
      // through the document number.
      mine->chunks.back().low = laiSearchText(*mine, mine->chunks.back());
    }
    touched = true;
    if ((i + 1) % 50 == 0) saveIdx();
  }
  if (touched) {
    std::lock_guard lock(idxMu);
    if (idx != mine) return;
    saveIdx();
  }
  auto lastSave = std::chrono::steady_clock::now();
  for (;;) {
    if (ctx.done()) return;
    bool busy = false;
    {
      std::lock_guard lock(mu);
      busy = askBusy();
    }
    // A question being answered goes first; indexing waits and looks again every two seconds.
    if (busy) {
      std::this_thread::sleep_for(2s);
      continue;
    }
    std::vector<size_t> at;
    std::vector<std::string> texts;
    {
      std::lock_guard lock(idxMu);
      if (idx != mine) return;
      for (size_t i = 0; i < mine->chunks.size() && at.size() < kBatch; i++) {
        const laiChunk& c = mine->chunks[i];
        // An empty vector marks a passage still to do. This also picks up passages left over from
        // an earlier pass or loaded from the cache without one.
        if (!c.q.empty()) continue;
        at.push_back(i);
        texts.push_back(laiDocLabel(*mine, c) + "\n" + c.text);
      }
    }
    if (at.empty()) break;
    auto vecs = embed(ctx, texts);
    if (!vecs) {
      {
        std::lock_guard lock(mu);
        ixErr = vecs.error().text();
      }
      logf("lai: index: {}", vecs.error().text());
      // Ends the embedding but still reaches the save below. The passages stay without vectors,
      // and the next pass tries them again.
      break;
    }
    {
      std::lock_guard lock(mu);
      ixErr.clear();
    }
    std::lock_guard lock(idxMu);
    if (idx != mine) return;
    // The remembered positions still hold: idx is unchanged, and runMu keeps other passes from
    // compacting it.
    for (size_t j = 0; j < at.size(); j++) mine->chunks[at[j]].q = quant((*vecs)[j]);
    if (std::chrono::steady_clock::now() - lastSave > 60s) {
      saveIdx();
      lastSave = std::chrono::steady_clock::now();
    }
  }
  std::lock_guard lock(idxMu);
  if (idx == mine) saveIdx();
}

// Sets a flag and does not count, so several kicks during one pass lead to a single further pass.
void lai::kick() {
  {
    std::lock_guard lock(kickMu);
    kicked = true;
  }
  kickCv.notify_all();
}

void lai::indexLoop() {
  for (;;) {
    if (laiInstalled()) indexOnce(laiCtx{});
    std::unique_lock lock(kickMu);
    inPass = false;
    passes++;
    kickCv.notify_all();
    // The flag is tested before sleeping, so a kick that came during the pass starts the next one
    // at once. Without a kick the loop wakes after 30 minutes.
    kickCv.wait_for(lock, 30min, [this] { return kicked; });
    kicked = false;
    // Set under the same lock that clears kicked, so waitIdle() can't see both false between a
    // kick and its pass.
    inPass = true;
  }
}

void lai::startLoop() {
  std::call_once(loopOnce, [this] {
    {
      std::lock_guard lock(kickMu);
      // Set before the thread exists, so a waitIdle() right after this call waits for the first
      // pass. The detached thread keeps using this object, which must outlive it.
      inPass = true;
      loopOn = true;
    }
    std::thread([this] { indexLoop(); }).detach();
  });
}

// Blocks until no pass is running or requested, then gives the number of passes finished. If the
// loop was never started it returns at once.
int lai::waitIdle() {
  std::unique_lock lock(kickMu);
  kickCv.wait(lock, [this] { return !loopOn || (!kicked && !inPass); });
  return passes;
}

}  // namespace brinmar
