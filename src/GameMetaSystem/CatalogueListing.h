#pragma once
// The catalogue as a person reads it (a table per character) and as tools
// read it (a JSON array, one object per character in id order).

#include <memory>
#include <string>
#include <vector>

#include "GameMetaSystem/GameMetaData.h"

namespace skirmish {

namespace CatalogueListing {

std::string Table(const std::vector<std::shared_ptr<GameMetaData>>& records);
OrderedJson JsonArray(const std::vector<std::shared_ptr<GameMetaData>>& records);

// A float as the shortest decimal that reads back as the same float, so files
// show 22.4 rather than 22.399999618530273.
double ShortestDecimal(float value);

}  // namespace CatalogueListing

}  // namespace skirmish
