#pragma once
// The character-table reader of the authoring step; keeps the rows of the
// last table it read.

#include <string>
#include <vector>

#include "GameMetaSystem/MetaInfo.h"

namespace skirmish {

class CSVParsing {
public:
    std::string pathData;           // the table readData() reads
    std::vector<MetaInfo> listMeta; // rows of the last table, in file order

    static CSVParsing& Instance();

    // Throw DataError for a table that cannot be read; listMeta is then unchanged.
    std::vector<MetaInfo> LoadStudenDatas(const std::string& pathData);
    std::vector<MetaInfo> readData(const std::string& pathData);
    void readData();

    SKIRMISH_RECORD(CSVParsing)
};

}  // namespace skirmish
