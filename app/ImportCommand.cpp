// skirmish import TABLE [--extras FILE] -o ASSET: the character table (and its
// completion file) become the catalogue asset.

#include <iostream>
#include <memory>

#include "GameMetaSystem/CatalogueImport.h"
#include "app/Command.h"
#include "platform/Storage.h"

namespace skirmish::app {

namespace {

// Builds the catalogue asset from a character table and an optional completion file, then writes
// it to the chosen path. RunImport finishes the whole import in memory before it touches the
// output, so input rejected with a DataError leaves an existing asset file as it was. Rejected
// input gives exit code 2, a failed write 1.
struct ImportOptions {
    std::string table;
    std::string extras;
    std::string output;
};

int RunImport(const ImportOptions& options) {
    std::shared_ptr<WritingScriptableObject> asset;
    try {
        // extras is an empty string when --extras was not given, and is passed on like that.
        asset = CatalogueImport::Import(options.table, options.extras);
    } catch (const DataError& error) {
        std::cerr << "skirmish import: " << error.what() << "\n";
        return kExitUsage;
    }
    if (!Storage::WriteTextFileAtomically(options.output, CatalogueImport::AssetText(*asset))) {
        std::cerr << "skirmish import: cannot write " << options.output << "\n";
        return kExitFailed;
    }
    std::cout << "Wrote " << asset->MetaData.size() << " characters to " << options.output << "\n";
    return kExitOk;
}

const CommandRegistration registration{60, [](CLI::App& app, GlobalOptions&) {
    auto options = std::make_shared<ImportOptions>();
    auto* command = app.add_subcommand("import", "Build the character catalogue asset from the character table");
    // The file checks run during parsing, so a missing table or completion file is reported before
    // RunImport starts. The output path has no such check and first fails at the write.
    command->add_option("table", options->table, "The character table (comma-separated, header of column names)")
        ->required()
        ->check(CLI::ExistingFile);
    command->add_option("--extras", options->extras,
                        "Completion file (JSON) for what the table does not carry: armies without a table name, "
                        "purchase type, rank, icons, template, team materials")
        ->check(CLI::ExistingFile);
    command->add_option("-o,--output", options->output, "The catalogue asset to write (e.g. assets/Resources/GameMeta.json)")
        ->required();
    return [options] { return RunImport(*options); };
}};

}  // namespace

}  // namespace skirmish::app
