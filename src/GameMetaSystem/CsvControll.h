#pragma once
// Reads comma-separated tables into records of any reflected row type: the
// header row names the columns by field name (any order), a field may be
// enclosed in double quotes (then it may hold commas, quotes written twice and
// line ends), lines end in CRLF or LF. A column whose name matches no field is
// ignored with a warning; a cell that cannot be read as its column's number is
// an error naming the line, the column and the text, and no rows are returned.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Reflection.h"

namespace skirmish {

// One record of a table and the file line it starts on (for messages).
struct CsvRecord {
    int lineNumber = 0;
    std::vector<std::string> fields;
};

class CsvControll {
public:
    // None when `bytes` is empty; throws DataError for a malformed table.
    template <ReflectedRecord T>
    static std::vector<T> LoadCSVDataFromBytes(std::string_view bytes, const std::string& sourceName = "table") {
        std::vector<T> rows;
        if (bytes.empty()) return rows;
        ParseInto(bytes, sourceName, T::StaticType(), [&rows]() -> void* { return &rows.emplace_back(); });
        return rows;
    }
    // `resourcePath` is a local file path (a "file://" prefix is accepted);
    // throws DataError when it cannot be read or is malformed.
    template <ReflectedRecord T>
    static std::vector<T> LoadCSVDataFromFile(const std::string& resourcePath) {
        std::string path = LocalPath(resourcePath);
        return LoadCSVDataFromBytes<T>(ReadWholeFile(path), path);
    }

    // The table's records, split on commas and line ends outside quotes.
    static std::vector<CsvRecord> SplitRecords(std::string_view text, const std::string& sourceName);

private:
    static std::string LocalPath(const std::string& resourcePath);
    static std::string ReadWholeFile(const std::string& path);
    // Reads every row of `text` into a fresh record from `appendRow`.
    static void ParseInto(std::string_view text, const std::string& sourceName, const TypeInfo& rowType,
                          const std::function<void*()>& appendRow);
};

}  // namespace skirmish
