// The text of a private-profile (INI) file: looking a key up and changing one key or section while
// every other byte of the text stays as it was. Pure functions on a byte buffer, no file access.
#pragma once

#include <string>
#include <string_view>

namespace os::profile {

// Value of `key` in the first section named `section`, as the profile functions report it: blanks
// around it removed, a value in matching double (or single) quotes without them. Names match without
// regard to ASCII case; lines before the first section and comment lines (';') never match.
// Returns false when the key is not there.
bool FindValue(std::string_view text, std::string_view section, std::string_view key, std::string* value);

enum class EditResult
{
    Changed,   // text was changed
    Unchanged, // the text already said so (or there was nothing to delete)
    Refused,   // a name or value that cannot be stored on one line without changing its meaning
};

// Sets `key` of `section` to `value`: an existing key keeps its line and only its value changes, a
// new key goes after the last key line of its section, a new section goes at the end of the text.
// `value` == nullptr deletes the key; `key` == nullptr deletes the whole section. New lines use the
// text's own line break.
EditResult Edit(std::string& text, const char* section, const char* key, const char* value);

// The line break the text uses: that of its first line ("\r\n", "\r" or "\n"); "\n" for a text
// without one.
std::string_view LineBreakOf(std::string_view text);

// A file's bytes as profile text. A file starting with a UTF-16 byte-order mark is read as UTF-16
// (text in UTF-8, a lone surrogate in its three-byte form, an odd last byte kept aside) and
// written back in it, so EncodeFile(DecodeFile(bytes)) == bytes; any other file is its bytes.
enum class Encoding
{
    Bytes,
    Utf16Le,
    Utf16Be,
};
struct FileText
{
    Encoding encoding = Encoding::Bytes;
    std::string text;
    std::string oddByte;
};
FileText DecodeFile(std::string_view bytes);
std::string EncodeFile(const FileText& file);

} // namespace os::profile
