// Case folding of file names, for telling which names a case-insensitive
// file system (exFAT, FAT, a CIFS share, a casefolded ext4 folder) puts on
// one file.
//
// Simple case folding (one code point to one) of UTF-8, for the scripts file
// names are mostly written in: ASCII (the fast path), Latin with its
// extensions, Greek, Cyrillic, Armenian and the full-width Latin letters.
// Code points outside these stay as they are, and so do bytes that are not
// valid UTF-8: a name in another encoding folds its ASCII letters only. A
// file system that folds more than this (German sharp s to "ss", say) is
// not caught; the cost of folding less than the file system is a missed
// collision, of folding more only a folder listing.
//
// Threads: any; nothing is shared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace replivo {

// The folded form of one code point.
char32_t FoldCodePoint(char32_t c);

// `name` folded, appended to `out`.
void AppendFolded(std::string_view name, std::string& out);
std::string Folded(std::string_view name);

// A 64-bit key of `name` folded, within the folder that `folder` stands for
// (a number the caller gives each folder): two names with one key under one
// folder fold together, but for a hash collision. It is the key of
// Folded(name), worked out without making it, so it allocates nothing.
std::uint64_t FoldedNameKey(std::uint64_t folder, std::string_view name);

}  // namespace replivo
