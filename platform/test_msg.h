#pragma once
// Tests: Outlook item files written with the compound-file library, stream by stream.

#include <fmt/format.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinmar {

// A compound file written with the same library: streams by path ("a/b" is
// stream b in storage a).
class MsgFile {
 public:
  MsgFile& stream(std::string path, std::string data) {
    streams_[std::move(path)] = std::move(data);
    return *this;
  }
  // A string property stream of the top-level message.
  MsgFile& unicode(uint16_t id, std::u16string_view s) {
    std::string b;
    for (char16_t c : s) {
      b += char(c & 0xFF);
      b += char(c >> 8);
    }
    return stream(fmt::format("__substg1.0_{:04X}001F", id), b);
  }
  MsgFile& ansi(uint16_t id, std::string s) {
    return stream(fmt::format("__substg1.0_{:04X}001E", id), s + '\0');
  }
  MsgFile& fixed(uint16_t id, uint16_t type, uint64_t value) {
    fixed_.push_back({uint32_t(id) << 16 | type, value});
    return *this;
  }

  std::string bytes() const {
    GsfOutput* mem = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(mem);
    std::map<std::string, GsfOutfile*> dirs;
    std::string props(32, '\0');
    for (auto [tag, value] : fixed_) {
      props += le(tag, 4) + le(6, 4) + le(value, 8);
    }
    auto all = streams_;
    all["__properties_version1.0"] = props;
    for (const auto& [path, data] : all) {
      GsfOutfile* parent = ole;
      size_t start = 0, slash;
      while ((slash = path.find('/', start)) != std::string::npos) {
        const std::string dir = path.substr(0, slash);
        if (!dirs.contains(dir))
          dirs[dir] = GSF_OUTFILE(
              gsf_outfile_new_child(parent, path.substr(start, slash - start).c_str(), TRUE));
        parent = dirs[dir];
        start = slash + 1;
      }
      GsfOutput* s = gsf_outfile_new_child(parent, path.substr(start).c_str(), FALSE);
      gsf_output_write(s, data.size(), reinterpret_cast<const guint8*>(data.data()));
      gsf_output_close(s);
      g_object_unref(s);
    }
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
      gsf_output_close(GSF_OUTPUT(it->second));
      g_object_unref(it->second);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const auto* p = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
    std::string out(reinterpret_cast<const char*>(p), size_t(gsf_output_size(mem)));
    g_object_unref(mem);
    return out;
  }

 private:
  static std::string le(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  }
  std::map<std::string, std::string> streams_;
  std::vector<std::pair<uint32_t, uint64_t>> fixed_;
};

}  // namespace brinmar
