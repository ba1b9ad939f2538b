/*
 * Renders the catalogue records in two forms, aligned text and a JSON array, without changing
 * them. Both walk the list in order and use a record's position as its id, so the ids start at 0,
 * while the CharacterID of the import table starts at 1. Every record and row pointer is
 * dereferenced unchecked, so the lists must hold no null entries.
 */
#include "GameMetaSystem/CatalogueListing.h"

#include <charconv>
#include <string>

#include <fmt/format.h>

namespace skirmish {

namespace CatalogueListing {

double ShortestDecimal(float value) {
    // The shortest decimal that reads back as the float, as a double; without
    // formatting through a string object, as a large import calls it for every cell.
    char digits[32];
    // Without a precision argument to_chars writes the fewest digits that identify the float: 0.1f
    // becomes "0.1", which then parses to the double 0.1, where a plain widening gives
    // 0.10000000149011612. 32 characters are ample for such a result.
    auto written = std::to_chars(digits, digits + sizeof(digits), value);
    // from_chars leaves its target alone when it fails, so the widened value is the fallback.
    double shortest = value;
    std::from_chars(digits, written.ptr, shortest);
    return shortest;
}

std::string Table(const std::vector<std::shared_ptr<GameMetaData>>& records) {
    std::string out;
    for (size_t id = 0; id < records.size(); ++id) {
        const GameMetaData& record = *records[id];
        out += fmt::format("#{:<3} {:<12} {:<10} {:<8} purchase {:<5} rank {:<5} template {}\n", id,
                           record.CharacterName, EnumName(record.Army), EnumName(record.CharacterType),
                           EnumName(record.PurchaseType), EnumName(record.RequiredRank), record.Prefab.path());
        // The widths must match those of the row format below. They are minimums: a longer value
        // is not cut but pushes the rest of its line to the right.
        out += fmt::format("     {:<10} {:>8} {:>8} {:>6} {:>8} {:>6} {:>6} {:>6}\n", "level", "health", "damage",
                           "speed", "rangeSq", "delay", "coins", "gems");
        for (const auto& row : record.CharacterAttributes)
            out += fmt::format("     {:<10} {:>8} {:>8} {:>6} {:>8} {:>6} {:>6} {:>6}\n", EnumName(row->UpgradeLevel),
                               row->Health, row->Damage, row->Speed, row->AttackRange, row->AttackDelay,
                               row->CoinsPrice, row->GemsPrice);
    }
    return out;
}

OrderedJson JsonArray(const std::vector<std::shared_ptr<GameMetaData>>& records) {
    OrderedJson list = OrderedJson::array();
    for (size_t id = 0; id < records.size(); ++id) {
        const GameMetaData& record = *records[id];
        OrderedJson rows = OrderedJson::array();
        // Only the float statistics need ShortestDecimal; the prices are integers and go in
        // unchanged.
        for (const auto& row : record.CharacterAttributes)
            rows.push_back(OrderedJson{{"UpgradeLevel", EnumName(row->UpgradeLevel)},
                                       {"Health", ShortestDecimal(row->Health)},
                                       {"Damage", ShortestDecimal(row->Damage)},
                                       {"Speed", ShortestDecimal(row->Speed)},
                                       {"AttackRange", ShortestDecimal(row->AttackRange)},
                                       {"AttackDelay", ShortestDecimal(row->AttackDelay)},
                                       {"CoinsPrice", row->CoinsPrice},
                                       {"GemsPrice", row->GemsPrice}});
        // OrderedJson keeps the keys in the order written here. The template path shown by Table
        // is not part of this form.
        list.push_back(OrderedJson{{"id", id},
                                   {"CharacterName", record.CharacterName},
                                   {"Army", EnumName(record.Army)},
                                   {"CharacterType", EnumName(record.CharacterType)},
                                   {"PurchaseType", EnumName(record.PurchaseType)},
                                   {"RequiredRank", EnumName(record.RequiredRank)},
                                   {"CharacterAttributes", std::move(rows)}});
    }
    return list;
}

}  // namespace CatalogueListing

}  // namespace skirmish
