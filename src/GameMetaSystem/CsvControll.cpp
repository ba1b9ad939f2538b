/*
 * Turns comma-separated text into reflected records in two passes. SplitRecords first cuts the
 * whole text into records of plain strings, dealing with quotes and line ends. ParseInto then
 * matches the header to the fields of the row type and converts each cell, asking the caller's
 * appendRow for a new row per record. The templates in the header supply that callback and own the
 * rows, so an exception thrown halfway discards those already filled.
 */
#include "GameMetaSystem/CsvControll.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace skirmish {

namespace {

// The result is a view into the caller's text and is valid only as long as that text. Line ends
// are not trimmed.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Parses in 64 bits and then checks the 32-bit range, so 2147483647 is accepted and 2147483648 is
// refused rather than wrapped. Blank text gives no number.
std::optional<int64_t> ParseWholeNumber(std::string_view text) {
    text = Trimmed(text);
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return value;
}

// Decimal point "." and optional exponent ("1.5", "-2", "3e2"); nothing else.
std::optional<double> ParseDecimalNumber(std::string_view text) {
    // strtod needs text ending in a zero byte, which a string_view does not promise, hence the
    // copy.
    std::string copy(Trimmed(text));
    if (copy.empty()) return std::nullopt;
    for (char c : copy)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;  // no "inf", "nan" or hexadecimal forms
    char* end = nullptr;
    // strtod sets errno only on a range error and never clears it, so an old value would otherwise
    // look like a failure.
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    // The character filter lets "1-2" through, but strtod stops at the second sign, so the end
    // check refuses it.
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace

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
        // A moved-from string has an unspecified value, so it is cleared before the next field
        // uses it.
        field.clear();
        fieldWasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        // An empty line yields one empty field and is dropped. A line of commas yields several
        // fields and is kept.
        bool blank = current.fields.size() == 1 && current.fields[0].empty();
        if (!blank) records.push_back(std::move(current));
        current = CsvRecord{line, {}};
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                // Two quotes in a row inside a quoted field stand for one, and the second is
                // skipped so that it does not close the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // Line ends inside quotes count too, which keeps the line numbers of later
                // messages right.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at its start, after nothing but spaces or tabs, which
        // are then dropped. In 5" the quote is ordinary text.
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
    if (inQuotes)
        throw DataError(fmt::format("{}: line {}: a quoted field is never closed", sourceName, quoteOpenedOnLine));
    // Ends a last line that has no line end. After a final line end, this only makes a blank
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
    for (const std::string& name : header.fields) {
        const FieldInfo* field = rowType.FindField(Trimmed(name));
        if (!field) Log::Warning("{}: column \"{}\" matches no field of {} and is ignored", sourceName, name, rowType.name);
        // An unknown column is kept as a null entry so that later columns still line up with their
        // cells.
        columns.push_back(field);
    }
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != columns.size())
            throw DataError(fmt::format("{}: line {}: {} fields, but the header names {} columns", sourceName,
                                        record.lineNumber, record.fields.size(), columns.size()));
        // Appending may move the rows already stored, so this pointer is used only until the next
        // appendRow call.
        void* row = appendRow();
        for (size_t c = 0; c < columns.size(); ++c) {
            const FieldInfo* field = columns[c];
            if (!field) continue;
            const std::string& cell = record.fields[c];
            // The field's current (default) value tells its kind.
            Json kind = field->write(row);
            Json value;
            // Integers must be tested first, because is_number() is true for them as well.
            if (kind.is_number_integer()) {
                auto number = ParseWholeNumber(cell);
                if (!number)
                    throw DataError(fmt::format("{}: line {}, column {}: \"{}\" is not a whole number", sourceName,
                                                record.lineNumber, field->name, cell));
                value = *number;
            } else if (kind.is_number()) {
                auto number = ParseDecimalNumber(cell);
                if (!number)
                    throw DataError(fmt::format("{}: line {}, column {}: \"{}\" is not a number", sourceName,
                                                record.lineNumber, field->name, cell));
                value = *number;
            } else {
                // Text cells keep their surrounding spaces, unlike numbers and column names.
                value = cell;
            }
            LoadContext ctx;
            ctx.file = fmt::format("{}: line {}", sourceName, record.lineNumber);
            ctx.field = field->name;
            field->read(row, value, ctx);
        }
    }
}

std::string CsvControll::LocalPath(const std::string& resourcePath) {
    constexpr std::string_view scheme = "file://";
    if (resourcePath.rfind(scheme, 0) == 0) return resourcePath.substr(scheme.size());
    return resourcePath;
}

std::string CsvControll::ReadWholeFile(const std::string& path) {
    auto text = Storage::ReadTextFile(path);
    if (!text) throw DataError(path + ": cannot be read");
    return *text;
}

}  // namespace skirmish
