/*
 * Reads a character table through CsvControll and keeps its rows. Every overload ends in
 * LoadStudenDatas, so listMeta always reflects the latest successful read.
 */
#include "GameMetaSystem/CSVParsing.h"

#include "GameMetaSystem/CsvControll.h"
#include "platform/ProcessContext.h"

namespace skirmish {

SKIRMISH_FIELDS(CSVParsing, pathData, listMeta)

CSVParsing& CSVParsing::Instance() { return ProcessContext::Get<CSVParsing>(); }

std::vector<MetaInfo> CSVParsing::LoadStudenDatas(const std::string& tablePath) {
    listMeta = CsvControll::LoadCSVDataFromFile<MetaInfo>(tablePath);
    return listMeta;
}

std::vector<MetaInfo> CSVParsing::readData(const std::string& tablePath) { return LoadStudenDatas(tablePath); }

// Callers get the rows from listMeta.
void CSVParsing::readData() { LoadStudenDatas(pathData); }

}  // namespace skirmish
