// skirmish import TABLE [--extras FILE] -o ASSET: the character table (and its
// completion file) become the catalogue asset.

#include <filesystem>
#include <iostream>
#include <memory>

#include "GameMetaSystem/CatalogueImport.h"
#include "app/Command.h"
#include "platform/Storage.h"

namespace skirmish::app {

namespace {

// An empty extras means that no completion file was given; it is passed to the import as it is.
struct ImportOptions {
    std::string table;
    std::string extras;
    std::string output;
};

// Checks the folder, builds the whole text in memory and only then writes, so bad input leaves an
// existing asset untouched.
int RunImport(const ImportOptions& options) {
    const std::filesystem::path output(options.output);
    // A bare name such as GameMeta.json has no parent path and means the current folder;
    // assets/Resources/GameMeta.json gives assets/Resources.
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
    std::error_code error;
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // missing.
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << "skirmish import: the folder " << folder.string() << " of " << options.output
                  << " does not exist\n";
        return kExitUsage;
    }
    std::string text;
    std::shared_ptr<WritingScriptableObject> asset;
    // Either call may throw DataError, and both cases count as bad input. Other exceptions pass
    // through.
    try {
        asset = CatalogueImport::Import(options.table, options.extras);
        text = CatalogueImport::CheckedAssetText(*asset, options.output);
    } catch (const DataError& dataError) {
        std::cerr << "skirmish import: " << dataError.what() << "\n";
        return kExitUsage;
    }
    std::string reason;
    // The input was fine by now, so a failed write is exit code 1, not 2.
    if (!Storage::WriteTextFileAtomically(output, text, &reason)) {
        std::cerr << "skirmish import: " << reason << "\n";
        return kExitFailed;
    }
    std::cout << "Wrote " << asset->MetaData.size() << " characters to " << options.output << "\n";
    return kExitOk;
}

const CommandRegistration registration{60, [](CLI::App& app, GlobalOptions&) {
    auto options = std::make_shared<ImportOptions>();
    auto* command = app.add_subcommand("import", "Build the character catalogue asset from the character table");
    command->add_option("table", options->table, "The character table (comma-separated, header of column names)")
        ->required()
        ->check(CLI::ExistingFile);
    command->add_option("--extras", options->extras,
                        "Completion file (JSON) for what the table does not carry: armies without a table name, "
                        "purchase type, rank, icons, template, team materials")
        ->check(CLI::ExistingFile);
    // No existence check, unlike the two inputs: the asset may be new.
    command->add_option("-o,--output", options->output, "The catalogue asset to write (e.g. assets/Resources/GameMeta.json)")
        ->required();
    return [options] { return RunImport(*options); };
}};

}  // namespace

}  // namespace skirmish::app
