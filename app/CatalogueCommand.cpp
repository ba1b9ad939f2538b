// skirmish catalogue [--json] [--from ASSET]: every character with its rows.

#include <iostream>
#include <memory>

#include "GameMetaSystem/CatalogueListing.h"
#include "GameMetaSystem/GameMeta.h"
#include "app/Command.h"
#include "platform/Storage.h"

namespace skirmish::app {

namespace {

// Lists the characters of a catalogue as a table or as a JSON array. RunCatalogue first obtains a
// catalogue, either the game's own through GameMeta or one read from the --from file, and both
// then go through the same CatalogueListing output. A missing game catalogue counts as failed work
// (exit code 1), while a bad --from file counts as bad input (2).
struct CatalogueOptions {
    bool json = false;
    std::string from;
};

int RunCatalogue(const CatalogueOptions& options) {
    std::shared_ptr<WritingScriptableObject> catalogue;
    if (options.from.empty()) {
        catalogue = GameMeta::Instance();
        if (!catalogue) {
            std::cerr << "skirmish catalogue: the catalogue asset \"" << GameMeta::DatabaseAssetName
                      << "\" is missing or unreadable in " << (Storage::AssetPath() / "Resources").string() << "\n";
            return kExitFailed;
        }
    } else {
        auto text = Storage::ReadTextFile(options.from);
        // With exceptions switched off, the parser returns a discarded value for malformed text.
        // An unreadable file gives a plain null value, which is not discarded, so the missing text
        // has to be tested separately.
        Json asset = text ? Json::parse(*text, nullptr, false) : Json();
        if (!text || asset.is_discarded()) {
            std::cerr << "skirmish catalogue: " << options.from << ": " << (text ? "not valid JSON" : "cannot be read")
                      << "\n";
            return kExitUsage;
        }
        // Text can be valid JSON and still not describe a catalogue; that case arrives as a
        // DataError.
        try {
            catalogue = WritingScriptableObject::FromJson(asset, options.from);
        } catch (const DataError& error) {
            std::cerr << "skirmish catalogue: " << error.what() << "\n";
            return kExitUsage;
        }
    }
    if (options.json) std::cout << CatalogueListing::JsonArray(catalogue->MetaData).dump(2) << "\n";
    else std::cout << CatalogueListing::Table(catalogue->MetaData);
    return kExitOk;
}

const CommandRegistration registration{50, [](CLI::App& app, GlobalOptions&) {
    auto options = std::make_shared<CatalogueOptions>();
    auto* command = app.add_subcommand("catalogue", "List every character of the catalogue with its upgrade rows");
    command->add_flag("--json", options->json, "Print a JSON array, one object per character in id order");
    command->add_option("--from", options->from, "List this catalogue asset file instead of the game's own");
    return [options] { return RunCatalogue(*options); };
}};

}  // namespace

}  // namespace skirmish::app
