/*
 * Turns CSV text into rows of any type that has a TypeInfo. SplitRecords cuts the text into
 * records of raw fields; ParseInto takes the first record as the header, matches its names to
 * fields of the row type and stores every later cell through its field's read. A table that breaks
 * a rule is refused with a DataError naming the source and, where there is one, the line.
 * LocalPath and ReadWholeFile cover the way from a resource path to the text.
 */
#include "GameMetaSystem/CsvControll.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace skirmish {

namespace {

// Returns a view into the caller's characters, so it is valid only as long as they are. Line
// breaks are not removed, and text of blanks alone becomes empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<int64_t> ParseWholeNumber(std::string_view text) {
    text = Trimmed(text);
    // from_chars does not accept a leading plus sign, so " +7 " needs this step to read as 7.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole cell must be used up: "12a" stops at the "a" and is refused, as is an empty cell.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Parsing in 64 bits lets 3000000000 be read first and then refused here for not fitting 32
    // bits.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return value;
}

// Decimal point "." and optional exponent ("1.5", "-2", "3e2"); nothing else.
std::optional<double> ParseDecimalNumber(std::string_view text) {
    // strtod needs text that ends in a null character, which a view does not promise.
    std::string copy(Trimmed(text));
    if (copy.empty()) return std::nullopt;
    for (char c : copy)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;  // no "inf", "nan" or hexadecimal forms
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

// The asset is JSON, which holds UTF-8 text only: a table with other bytes is refused here, by line and column.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the sequence length; 0 marks a byte that cannot
        // start a character, such as a stray continuation byte.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the payload bits of the first byte. For C3 A9 the length is 2, the mask
        // 0x1F and the payload 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Over-long forms, UTF-16 surrogates and numbers past the last code point are not text.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

// The kind of a column, told by its field's default value, found once per table.
enum class CellKind { Text, WholeNumber, DecimalNumber };

constexpr size_t kMaxTableBytes = size_t(64) << 20;

// A cell as a message shows it: cut short, and only when it is text.
std::string ShownCell(const std::string& cell) {
    if (!IsValidUtf8(cell)) return "(not UTF-8 text)";
    constexpr size_t kShown = 40;
    if (cell.size() <= kShown) return cell;
    // cell[cut] is the first byte left out. If it is a continuation byte, the cut moves back to
    // the start of that character: with a two-byte character at bytes 39 and 40, the text is cut
    // at 39.
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;
    return cell.substr(0, cut) + "...";
}

}  // namespace

// Goes through the text once, character by character. inQuotes is true between the quotes;
// fieldWasQuoted stays true from the opening quote to the end of the field, so that only blanks
// may follow the closing one.
std::vector<CsvRecord> CsvControll::SplitRecords(std::string_view text, const std::string& sourceName) {
    std::vector<CsvRecord> records;
    CsvRecord current{1, {}};
    std::string field;
    bool inQuotes = false;
    bool fieldWasQuoted = false;
    int line = 1;
    int quoteOpenedOnLine = 0;
    auto endField = [&] {
        current.fields.push_back(std::move(field));
        // A moved-from string has no guaranteed content, so it is emptied before the next field.
        field.clear();
        fieldWasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        // An empty line yields one empty field and is dropped. A line of spaces is kept as a
        // record, and so is "," with its two empty fields.
        bool blank = current.fields.size() == 1 && current.fields[0].empty();
        if (!blank) records.push_back(std::move(current));
        current = CsvRecord{line, {}};
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote inside quotes stands for one quote: "a""b" gives a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // A line break inside quotes belongs to the field, yet must be counted to keep
                // later line numbers right.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // Blanks before an opening quote are discarded. A quote after other text, as in a"b, is an
        // ordinary character.
        if (c == '"' && Trimmed(field).empty() && !fieldWasQuoted) {
            field.clear();
            inQuotes = true;
            fieldWasQuoted = true;
            quoteOpenedOnLine = line;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // CRLF: the LF ends the record.
        } else if (c == '\n') {
            // The count goes up first because endRecord stamps the next record with the current
            // line.
            ++line;
            endRecord();
        } else if (fieldWasQuoted) {
            if (c != ' ' && c != '\t')
                throw DataError(fmt::format("{}: line {}: text after a closing quote", sourceName, line));
        } else {
            field += c;
        }
    }
    // Reports where the quote was opened, since the line count has reached the end of the text by
    // now.
    if (inQuotes)
        throw DataError(fmt::format("{}: line {}: a quoted field is never closed", sourceName, quoteOpenedOnLine));
    // Stores a last line that has no line break. After a final line break it only produces a blank
    // record, which is dropped.
    endRecord();
    return records;
}

void CsvControll::ParseInto(std::string_view text, const std::string& sourceName, const TypeInfo& rowType,
                            const std::function<void*()>& appendRow) {
    std::vector<CsvRecord> records = SplitRecords(text, sourceName);
    if (records.empty()) return;
    const CsvRecord& header = records.front();
    std::vector<const FieldInfo*> columns;
    std::vector<CellKind> kinds;
    for (const std::string& name : header.fields) {
        if (!IsValidUtf8(name)) throw DataError(fmt::format("{}: line 1: a column name is not valid UTF-8 text", sourceName));
        const FieldInfo* field = rowType.FindField(Trimmed(name));
        if (!field) Log::Warning("{}: column \"{}\" matches no field of {} and is ignored", sourceName, name, rowType.name);
        // An unknown name is stored as null rather than skipped, so column and cell indexes stay
        // aligned.
        columns.push_back(field);
    }
    if (records.size() < 2) return;
    // The first row, still at its defaults, tells each column's kind.
    void* firstRow = appendRow();
    {
        void* probe = firstRow;
        for (const FieldInfo* field : columns) {
            Json kind = field ? field->write(probe) : Json();
            // is_number() is true for integers as well, so the integer test has to come first. An
            // ignored column counts as Text here, but its cells are never read.
            kinds.push_back(kind.is_number_integer() ? CellKind::WholeNumber
                            : kind.is_number()       ? CellKind::DecimalNumber
                                                     : CellKind::Text);
        }
    }
    LoadContext ctx;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        // This check keeps record.fields[c] in range below. Ignored columns count too, and rows
        // appended before a throw stay with the owner of appendRow.
        if (record.fields.size() != columns.size())
            throw DataError(fmt::format("{}: line {}: {} fields, but the header names {} columns", sourceName,
                                        record.lineNumber, record.fields.size(), columns.size()));
        // firstRow is used only before appendRow runs again, so the pointer need not survive
        // growth of the caller's storage.
        void* row = r == 1 ? firstRow : appendRow();
        for (size_t c = 0; c < columns.size(); ++c) {
            const FieldInfo* field = columns[c];
            if (!field) continue;
            const std::string& cell = record.fields[c];
            Json value;
            if (kinds[c] == CellKind::WholeNumber) {
                auto number = ParseWholeNumber(cell);
                if (!number)
                    throw DataError(fmt::format("{}: line {}, column {}: \"{}\" is not a whole number", sourceName,
                                                record.lineNumber, field->name, ShownCell(cell)));
                value = *number;
            } else if (kinds[c] == CellKind::DecimalNumber) {
                auto number = ParseDecimalNumber(cell);
                if (!number)
                    throw DataError(fmt::format("{}: line {}, column {}: \"{}\" is not a number", sourceName,
                                                record.lineNumber, field->name, ShownCell(cell)));
                // 1e39 is a valid double but lies above the float maximum of about 3.4e38.
                if (std::fabs(*number) > std::numeric_limits<float>::max())
                    throw DataError(fmt::format("{}: line {}, column {}: {} is beyond the largest number a cell may "
                                                "hold ({:g})",
                                                sourceName, record.lineNumber, field->name, ShownCell(cell),
                                                std::numeric_limits<float>::max()));
                value = *number;
            } else {
                // Text is stored with its surrounding blanks, unlike header names, which are
                // trimmed for the lookup.
                if (!IsValidUtf8(cell))
                    throw DataError(fmt::format("{}: line {}, column {}: the text is not valid UTF-8", sourceName,
                                                record.lineNumber, field->name));
                value = cell;
            }
            ctx.file.clear();
            ctx.field = field->name;
            try {
                field->read(row, value, ctx);
            } catch (const DataError&) {
                throw DataError(fmt::format("{}: line {}, column {}: \"{}\" cannot be stored", sourceName,
                                            record.lineNumber, field->name, ShownCell(cell)));
            }
        }
    }
}

std::string CsvControll::LocalPath(const std::string& resourcePath) {
    constexpr std::string_view scheme = "file://";
    if (resourcePath.rfind(scheme, 0) == 0) return resourcePath.substr(scheme.size());
    return resourcePath;
}

std::string CsvControll::ReadWholeFile(const std::string& path) {
    Storage::FileRead file = Storage::ReadFile(path, kMaxTableBytes);
    if (file.status != Storage::ReadStatus::Read) throw DataError(path + ": cannot be read: " + file.error);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // table text would be copied.
    return std::move(file.text);
}

}  // namespace skirmish
