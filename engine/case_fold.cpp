/*
 * Folds names by walking their UTF-8 one code point at a time: Decode reads a sequence,
 * FoldCodePoint looks it up in three tables, and Encode writes the result back. AppendFolded and
 * FoldedNameKey each have their own copy of this loop, one appending the bytes and the other
 * hashing them, so a change to one must be made in the other or the key stops matching Folded.
 * ASCII bytes skip Decode, and a byte that Decode refuses is passed through unchanged.
 */
#include "engine/case_fold.h"

namespace replivo {

namespace {

// Ranges where upper and lower case alternate, the upper case at `first`
// and every second code point after it.
struct PairRange {
  char32_t first, last;
};
// A range must start on an upper case letter, so it is split wherever the alternation changes
// parity or skips a code point: 0x0138 belongs to no range, and the next one starts at the odd
// 0x0139, which folds to 0x013A.
constexpr PairRange kPairs[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x0182, 0x0185}, {0x0187, 0x0188}, {0x018B, 0x018C}, {0x0191, 0x0192}, {0x0198, 0x0199},
    {0x01A0, 0x01A5}, {0x01A7, 0x01A8}, {0x01AC, 0x01AD}, {0x01AF, 0x01B0}, {0x01B3, 0x01B6},
    {0x01B8, 0x01B9}, {0x01BC, 0x01BD}, {0x01CD, 0x01DC}, {0x01DE, 0x01EF}, {0x01F4, 0x01F5},
    {0x01F8, 0x021F}, {0x0222, 0x0233}, {0x023B, 0x023C}, {0x0241, 0x0242}, {0x0246, 0x024F},
    {0x0370, 0x0373}, {0x0376, 0x0377}, {0x03D8, 0x03EF}, {0x03F7, 0x03F8}, {0x03FA, 0x03FB},
    {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F}, {0x1E00, 0x1E95},
    {0x1EA0, 0x1EFF},
};

// Ranges of upper case letters a fixed distance from their lower case.
struct ShiftRange {
  char32_t first, last;
  int shift;
};
// Every code point inside a range is moved, so a range may hold nothing but upper case: 0x00D7,
// the multiplication sign, is left out between the first two. A negative shift leads downwards, as
// 0x1F08 - 8 = 0x1F00.
constexpr ShiftRange kShifts[] = {
    {0x00C0, 0x00D6, 32},  {0x00D8, 0x00DE, 32},  {0x0388, 0x038A, 37},  {0x0391, 0x03A1, 32},
    {0x03A3, 0x03AB, 32},  {0x03FD, 0x03FF, -130}, {0x0400, 0x040F, 80},  {0x0410, 0x042F, 32},
    {0x0531, 0x0556, 48},  {0x1F08, 0x1F0F, -8},   {0x1F18, 0x1F1D, -8},  {0x1F28, 0x1F2F, -8},
    {0x1F38, 0x1F3F, -8},  {0x1F48, 0x1F4D, -8},   {0x1F68, 0x1F6F, -8},  {0xFF21, 0xFF3A, 32},
};

// Single letters whose lower case lies elsewhere.
struct Single {
  char32_t from, to;
};
// Entries can meet a target of another table: 0x03C2, the final sigma, and 0x03A3 from the shift
// table both end at 0x03C3. A target can also take fewer bytes: 0x212A needs three in UTF-8, its
// target 0x006B one.
constexpr Single kSingles[] = {
    {0x00B5, 0x03BC}, {0x0178, 0x00FF}, {0x017F, 0x0073}, {0x0181, 0x0253}, {0x0186, 0x0254},
    {0x0189, 0x0256}, {0x018A, 0x0257}, {0x018E, 0x01DD}, {0x018F, 0x0259}, {0x0190, 0x025B},
    {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268}, {0x019C, 0x026F},
    {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A6, 0x0280}, {0x01A9, 0x0283}, {0x01AE, 0x0288},
    {0x01B1, 0x028A}, {0x01B2, 0x028B}, {0x01B7, 0x0292}, {0x01C4, 0x01C6}, {0x01C5, 0x01C6},
    {0x01C7, 0x01C9}, {0x01C8, 0x01C9}, {0x01CA, 0x01CC}, {0x01CB, 0x01CC}, {0x01F1, 0x01F3},
    {0x01F2, 0x01F3}, {0x01F6, 0x0195}, {0x01F7, 0x01BF}, {0x0220, 0x019E}, {0x023A, 0x2C65},
    {0x023D, 0x019A}, {0x023E, 0x2C66}, {0x0243, 0x0180}, {0x0244, 0x0289}, {0x0245, 0x028C},
    {0x037F, 0x03F3}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x038E, 0x03CD}, {0x038F, 0x03CE},
    {0x03C2, 0x03C3}, {0x03CF, 0x03D7}, {0x03D0, 0x03B2}, {0x03D1, 0x03B8}, {0x03D5, 0x03C6},
    {0x03D6, 0x03C0}, {0x03F0, 0x03BA}, {0x03F1, 0x03C1}, {0x03F4, 0x03B8}, {0x03F5, 0x03B5},
    {0x03F9, 0x03F2}, {0x04C0, 0x04CF}, {0x1E9B, 0x1E61}, {0x1E9E, 0x00DF}, {0x1F59, 0x1F51},
    {0x1F5B, 0x1F53}, {0x1F5D, 0x1F55}, {0x1F5F, 0x1F57}, {0x2126, 0x03C9}, {0x212A, 0x006B},
    {0x212B, 0x00E5},
};

// Decodes one UTF-8 sequence at `at`; nullopt-like -1 for a byte that does
// not start a valid, shortest-form sequence.
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t need;
  char32_t c;
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upward only values past 0x10FFFF, so
  // none of them counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    c = lead & 0x07;
  } else {
    return static_cast<char32_t>(-1);
  }
  if (at + need > text.size()) return static_cast<char32_t>(-1);
  for (std::size_t i = 1; i < need; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return static_cast<char32_t>(-1);
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // The lead byte alone does not rule out overlong forms: E0 80 80 passes the checks above but
  // yields 0, below 0x800.
  const char32_t smallest = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return static_cast<char32_t>(-1);
  length = need;
  return c;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  for (const PairRange& range : kPairs) {
    // Returns for lower case letters too, so a code point in a pair range never reaches the later
    // tables.
    if (c >= range.first && c <= range.last) return (c - range.first) % 2 == 0 ? c + 1 : c;
  }
  for (const ShiftRange& range : kShifts) {
    if (c >= range.first && c <= range.last) return static_cast<char32_t>(static_cast<int>(c) + range.shift);
  }
  for (const Single& single : kSingles) {
    if (c == single.from) return single.to;
  }
  return c;
}

void AppendFolded(std::string_view name, std::string& out) {
  for (std::size_t at = 0; at < name.size();) {
    const unsigned char byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : static_cast<char>(byte));
      ++at;
      continue;
    }
    std::size_t length = 1;
    const char32_t c = Decode(name, at, length);
    if (c == static_cast<char32_t>(-1)) {
      // Only this byte is consumed, so the next one is looked at afresh: in C3 41 the C3 stays and
      // the 41 still folds to 61.
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    Encode(FoldCodePoint(c), out);
    at += length;
  }
}

std::string Folded(std::string_view name) {
  std::string out;
  // A first guess only: 0x023A takes two bytes and its folded form 0x2C65 three, so the string may
  // still have to grow.
  out.reserve(name.size());
  AppendFolded(name, out);
  return out;
}

std::uint64_t FoldedNameKey(std::uint64_t folder, std::string_view name) {
  // FNV-1a over the folded bytes, seeded with the folder.
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ (folder * 0x9e3779b97f4a7c15ULL);
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  std::string code_point;  // at most four bytes: no allocation
  for (std::size_t at = 0; at < name.size();) {
    const unsigned char byte = static_cast<unsigned char>(name[at]);
    std::size_t length = 1;
    const char32_t c = byte < 0x80 ? byte : Decode(name, at, length);
    if (c == static_cast<char32_t>(-1)) {
      mix(byte);  // not UTF-8: kept as it is, as Folded does
    } else if (c < 0x80) {
      mix(static_cast<unsigned char>(FoldCodePoint(c)));
    } else {
      code_point.clear();
      // The folded form may be ASCII even here: 0x212A is mixed in as the single byte 6B, just as
      // the letter K is.
      Encode(FoldCodePoint(c), code_point);
      for (const char folded : code_point) mix(static_cast<unsigned char>(folded));
    }
    at += length;
  }
  return hash;
}

}  // namespace replivo
