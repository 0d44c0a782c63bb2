#pragma once
// A raw deflate stream byte for byte as zlib writes it at level 9, memory level 9, a 32 KiB
// window and the default strategy (all input at once, then finish), with the match search of a
// large input shared among threads. The lazy parse at those settings is a function of the bytes
// alone: pieces are parsed side by side, each from a fresh state with the window before it as
// history, and joined where the parse that led into a piece reaches a state the piece's own
// parse also had at the same position. Blocks, their kinds and their Huffman trees then follow
// zlib's rules from the joined parse.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar {

// One symbol of a parse: a literal byte (below 256) or a match, (distance << 8) | (length - 3).
using DeflateSym = uint32_t;

// What a parse or stream took over from a prior one: input bytes and symbols.
struct DeflateTaken {
  size_t bytes = 0;
  size_t syms = 0;
};

// The parse of `in`. With `prior`, the parse of an input whose first `same` bytes are in's,
// its symbols up to a point where neither parse still depends on bytes past `same` are taken
// as they are (`taken` tells how many). Inputs below 4 GiB; any thread.
std::vector<DeflateSym> deflateParse(std::string_view in,
                                     const std::vector<DeflateSym>* prior = nullptr,
                                     size_t same = 0, DeflateTaken* taken = nullptr);

// deflateParse with pieces of about `piece` bytes (it takes 64 KiB), for tests.
std::vector<DeflateSym> deflateParsePieces(std::string_view in, size_t piece,
                                           const std::vector<DeflateSym>* prior = nullptr,
                                           size_t same = 0, DeflateTaken* taken = nullptr);

// Where a block other than the last ends: the symbols and bytes before it, the stream's bits
// so far, and the encoder's view of the window there.
struct DeflateBlockEnd {
  size_t syms = 0;
  uint64_t bits = 0, pos = 0, base = 0;
  int64_t lastTop = -1;
};

struct DeflateStream {
  std::string data;
  std::vector<DeflateBlockEnd> ends;
};

// The raw stream of `in` from its parse. With `prior`, the stream of an input whose parse
// began with the first `sameSyms` of syms (taken over by deflateParse), the blocks that end
// within those symbols are taken from it as they are.
DeflateStream deflateStream(std::string_view in, const std::vector<DeflateSym>& syms,
                            const DeflateStream* prior = nullptr, size_t sameSyms = 0);
std::string deflateEncode(std::string_view in, const std::vector<DeflateSym>& syms);

// Both: zlib's stream of `in`.
std::string deflateRaw(std::string_view in);

}  // namespace brinmar
