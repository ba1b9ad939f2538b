/*
 * Keeps two caches in one per-process store: templates by path, and typed assets by type and path.
 * A request looks in its cache first and otherwise reads and parses the file, storing only a load
 * that succeeded. Nested loads pass their failure out to the load that asked, and the outermost
 * one logs it. TemplateRef sits on top and delays a template's load until its first use.
 */
#include "platform/Assets.h"

#include <set>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/SceneLoader.h"
#include "platform/Storage.h"

namespace skirmish {

namespace {

struct AssetStore {
    std::map<std::string, ObjectForest> templates;
    std::set<std::string> loadingTemplates;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> typed;
};

AssetStore& Store() { return ProcessContext::Get<AssetStore>(); }

}  // namespace

namespace Assets {

std::filesystem::path FileFor(const std::string& path) { return Storage::AssetPath() / (path + ".json"); }

GameObject& TemplateOrThrow(const std::string& path, LoadContext* outer) {
    auto& store = Store();
    auto it = store.templates.find(path);
    if (it != store.templates.end()) return *it->second.roots.front();
    // Still loading means the request came from inside the template's own load, as when A contains
    // B and B contains A; without this check the two would recurse endlessly.
    if (store.loadingTemplates.count(path)) {
        if (outer) outer->Fail("template '" + path + "' refers to itself");
        throw DataError(FileFor(path).string() + ": template refers to itself");
    }
    store.loadingTemplates.insert(path);
    try {
        ObjectForest forest = SceneLoader::ParseTemplateFile(path);
        store.loadingTemplates.erase(path);
        // A std::map leaves its entries in place as others are added, so the stored forest does
        // not move when more templates load.
        auto& stored = store.templates[path] = std::move(forest);
        return *stored.roots.front();
    } catch (...) {
        // Without this, a retry after a failed load would be reported as a self-reference.
        store.loadingTemplates.erase(path);
        throw;
    }
}

GameObject* Template(const std::string& path) {
    try {
        return &TemplateOrThrow(path, nullptr);
    } catch (const DataError& error) {
        Log::Error(error.what());
        return nullptr;
    }
}

// A missing file and invalid JSON both give nothing, without a log entry, and the file is read
// again on each call.
std::optional<Json> LoadResourceJson(const std::string& name) {
    auto text = Storage::ReadTextFile(Storage::AssetPath() / "Resources" / (name + ".json"));
    if (!text) return std::nullopt;
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::shared_ptr<const void> LoadTyped(std::type_index type, const std::string& path, LoadContext* outer,
                                      std::shared_ptr<const void> (*load)(const Json&, LoadContext&)) {
    auto& store = Store();
    // The type is part of the key, so one path can hold separate assets of different types.
    auto key = std::make_pair(type, path);
    auto it = store.typed.find(key);
    if (it != store.typed.end()) return it->second;
    LoadContext ctx;
    ctx.file = FileFor(path).string();
    try {
        auto text = Storage::ReadTextFile(FileFor(path));
        if (!text) ctx.Fail("asset not found");
        Json description = Json::parse(*text, nullptr, false);
        if (description.is_discarded()) ctx.Fail("not valid JSON");
        auto asset = load(description, ctx);
        // A fixup may append more fixups, so the size is read again on each pass and no iterator
        // is held. They run before the asset is cached, so a failing one leaves nothing in the
        // store.
        for (size_t i = 0; i < ctx.fixups.size(); ++i) ctx.fixups[i]();
        store.typed[key] = asset;
        return asset;
    } catch (const DataError& error) {
        if (outer) outer->Fail(std::string("cannot load asset: ") + error.what());
        Log::Error(error.what());
        return nullptr;
    }
}

// Replaces an earlier entry under the same key; an AssetRef already holding the old asset keeps
// it.
void Provide(std::type_index type, const std::string& path, std::shared_ptr<const void> asset) {
    Store().typed[std::make_pair(type, path)] = std::move(asset);
}

void Clear() { ProcessContext::Remove<AssetStore>(); }

}  // namespace Assets

// With no path there is nothing to reload from, and Write gives null for such a reference.
TemplateRef::TemplateRef(GameObject& loaded) : resolved_(&loaded) {}

GameObject* TemplateRef::get() const {
    if (GameObject* found = resolved_.get()) return found;
    if (path_.empty() || failed_) return nullptr;
    GameObject* loaded = Assets::Template(path_);
    // The flag belongs to this reference and its copies; a new TemplateRef to the same path tries
    // again.
    if (!loaded) failed_ = true;  // one error, not one per use
    resolved_ = Ref<GameObject>(loaded);
    return loaded;
}

// Stores only the path, so a wrong one shows up at the first get(), not while the file is being
// read.
void ValueTraits<TemplateRef>::Read(TemplateRef& ref, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        ref = TemplateRef();
        return;
    }
    if (j.is_string()) ref = TemplateRef(j.get<std::string>());
    else if (j.is_object() && j.contains("asset") && j["asset"].is_string()) ref = TemplateRef(j["asset"].get<std::string>());
    else ctx.Fail("expected a template path");
}

}  // namespace skirmish
