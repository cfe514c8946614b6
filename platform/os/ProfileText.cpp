// Line-level parsing and editing of INI text. Works on raw bytes: NUL bytes, invalid multibyte
// sequences and very long lines are ordinary content, never an error.
#include "platform/os/ProfileText.h"

#include <cstddef>

namespace os::profile {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

enum class Kind
{
    Blank,
    Comment,
    Section,
    Key,   // name=value
    Other, // text without '=': kept, never matched
};

// One physical line. `contentEnd` excludes the line break; `end` includes it.
struct Line
{
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    Kind kind = Kind::Blank;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, quotes kept
    std::size_t afterEq = 0; // just after the '='
    std::size_t valueAt = 0; // where the value's bytes start (after '=' and the blanks after it)
};

Line ReadLine(std::string_view text, std::size_t pos)
{
    Line line;
    line.begin = pos;
    // CR LF, LF and a lone CR each end a line, as in the Windows profile functions.
    std::size_t at = pos;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r')
        ++at;
    if (at < text.size()) {
        line.contentEnd = at;
        line.end = (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? at + 2 : at + 1;
    } else {
        line.end = line.contentEnd = text.size();
    }

    std::size_t start = pos;
    if (pos == 0 && text.substr(0, kBom.size()) == kBom)
        start = kBom.size() < line.contentEnd ? kBom.size() : line.contentEnd;
    std::string_view content = text.substr(start, line.contentEnd - start);
    std::string_view trimmed = Trim(content);
    if (trimmed.empty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.front() == ';') {
        line.kind = Kind::Comment;
    } else if (trimmed.front() == '[') {
        line.kind = Kind::Section;
        std::string_view inner = trimmed.substr(1);
        std::size_t close = inner.find(']');
        line.name = Trim(close == std::string_view::npos ? inner : inner.substr(0, close));
    } else {
        std::size_t eq = content.find('=');
        if (eq == std::string_view::npos) {
            line.kind = Kind::Other;
        } else {
            line.kind = Kind::Key;
            line.name = Trim(content.substr(0, eq));
            std::size_t v = eq + 1;
            while (v < content.size() && IsBlank(content[v]))
                ++v;
            line.afterEq = start + eq + 1;
            line.valueAt = start + v;
            line.value = Trim(content.substr(eq + 1));
        }
    }
    return line;
}

// Where a section stands in the text: its header line, the first line with the wanted key, the
// last line that is neither blank nor a comment, and where the section ends (next header or EOF).
struct SectionScan
{
    bool found = false;
    Line header;
    bool keyFound = false;
    Line keyLine;
    Line lastContent; // the header itself when the section has no key lines
    std::size_t end = 0;
};

SectionScan Scan(std::string_view text, std::string_view section, std::string_view key, bool wantKey)
{
    SectionScan scan;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line = ReadLine(text, pos);
        pos = line.end;
        if (!scan.found) {
            if (line.kind == Kind::Section && SameName(line.name, section)) {
                scan.found = true;
                scan.header = scan.lastContent = line;
                scan.end = line.end;
            }
            continue;
        }
        if (line.kind == Kind::Section)
            break; // only the first section of a name counts
        scan.end = line.end;
        if (line.kind == Kind::Key || line.kind == Kind::Other)
            scan.lastContent = line;
        if (wantKey && !scan.keyFound && line.kind == Kind::Key && SameName(line.name, key)) {
            scan.keyFound = true;
            scan.keyLine = line;
        }
    }
    return scan;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that would read back as something else, or break the line structure.
bool StorableSection(std::string_view s)
{
    return !Trim(s).empty() && !HasLineBreak(s) && s.find(']') == s.npos;
}

bool StorableKey(std::string_view k)
{
    std::string_view t = Trim(k);
    return !t.empty() && !HasLineBreak(k) && k.find('=') == k.npos && t.front() != '[' && t.front() != ';';
}

} // namespace

std::string_view LineBreakOf(std::string_view text)
{
    std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n')
        return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

bool FindValue(std::string_view text, std::string_view section, std::string_view key, std::string* value)
{
    if (Trim(key).empty())
        return false;
    SectionScan scan = Scan(text, Trim(section), Trim(key), true);
    if (!scan.keyFound)
        return false;
    if (value)
        value->assign(Unquote(scan.keyLine.value));
    return true;
}

EditResult Edit(std::string& text, const char* section, const char* key, const char* value)
{
    if (!section || !StorableSection(section))
        return EditResult::Refused;
    if (key && !StorableKey(key))
        return EditResult::Refused;
    if (value && HasLineBreak(value))
        return EditResult::Refused;

    SectionScan scan = Scan(text, Trim(section), key ? Trim(key) : std::string_view(), key != nullptr);

    if (!key) { // delete the section, header to the next header
        if (!scan.found)
            return EditResult::Unchanged;
        text.erase(scan.header.begin, scan.end - scan.header.begin);
        return EditResult::Changed;
    }
    if (!value) { // delete the key's line
        if (!scan.keyFound)
            return EditResult::Unchanged;
        text.erase(scan.keyLine.begin, scan.keyLine.end - scan.keyLine.begin);
        return EditResult::Changed;
    }

    const std::string eol(LineBreakOf(text));
    if (scan.keyFound) {
        const Line& l = scan.keyLine;
        // The blanks after '=' stay, unless the new value brings its own: rewriting such a value
        // must not make them grow.
        std::size_t at = IsBlank(value[0]) ? l.afterEq : l.valueAt;
        if (std::string_view(text).substr(at, l.contentEnd - at) == value)
            return EditResult::Unchanged;
        text.replace(at, l.contentEnd - at, value);
        return EditResult::Changed;
    }

    std::string line = std::string(key) + "=" + value + eol;
    if (scan.found) {
        const Line& after = scan.lastContent;
        // The last line of the file may lack a line break: give it one before the new line.
        if (after.end == after.contentEnd)
            line.insert(0, eol);
        text.insert(after.end, line);
        return EditResult::Changed;
    }

    std::string block;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        block += eol;
    block += "[";
    block += section;
    block += "]";
    block += eol;
    block += line;
    text += block;
    return EditResult::Changed;
}

namespace {

void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUnit(std::string& out, unsigned unit, bool bigEndian)
{
    char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

bool IsCont(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

FileText DecodeFile(std::string_view bytes)
{
    FileText file;
    const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (!le && !be) {
        file.text.assign(bytes);
        return file;
    }
    file.encoding = le ? Encoding::Utf16Le : Encoding::Utf16Be;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = (bytes.size() - 2) / 2;
    auto unitAt = [&](std::size_t i) {
        const unsigned char a = p[2 + 2 * i], b = p[3 + 2 * i];
        return le ? static_cast<unsigned>(a | b << 8) : static_cast<unsigned>(a << 8 | b);
    };
    file.text.reserve(units * 3 / 2);
    for (std::size_t i = 0; i < units; ++i) {
        unsigned u = unitAt(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            unsigned low = unitAt(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(file.text, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate keeps its own three-byte form, so the file is rewritten byte for byte.
        AppendUtf8(file.text, u);
    }
    if ((bytes.size() - 2) % 2)
        file.oddByte.assign(1, bytes.back());
    return file;
}

std::string EncodeFile(const FileText& file)
{
    if (file.encoding == Encoding::Bytes)
        return file.text;
    const bool be = file.encoding == Encoding::Utf16Be;
    std::string out;
    out.reserve(2 + file.text.size() * 2 + file.oddByte.size());
    AppendUnit(out, 0xFEFF, be);
    const auto* p = reinterpret_cast<const unsigned char*>(file.text.data());
    const std::size_t n = file.text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            AppendUnit(out, c, be);
            i += 1;
        } else if (c >= 0xC0 && c < 0xE0 && i + 1 < n && IsCont(p[i + 1])) {
            AppendUnit(out, (c & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu), be);
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n && IsCont(p[i + 1]) && IsCont(p[i + 2])) {
            AppendUnit(out, (c & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu), be);
            i += 3;
        } else if (c >= 0xF0 && c < 0xF8 && i + 3 < n && IsCont(p[i + 1]) && IsCont(p[i + 2]) &&
                   IsCont(p[i + 3])) {
            unsigned cp =
                (c & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF) {
                AppendUnit(out, 0xFFFD, be);
            } else {
                AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), be);
                AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), be);
            }
            i += 4;
        } else {
            AppendUnit(out, 0xFFFD, be); // a byte that is no UTF-8 has no UTF-16 form
            i += 1;
        }
    }
    out += file.oddByte;
    return out;
}

} // namespace os::profile
