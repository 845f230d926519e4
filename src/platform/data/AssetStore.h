#pragma once
// The data folder: templates (kept as dormant originals in a scene that never goes live) and
// other assets by kind ("clip:NAME" -> clips/NAME.json, ...), each loaded once per world.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"
#include "platform/core/Service.h"
#include "platform/core/TypeRegistry.h"

namespace brawler {

class World;

// Loads one kind of asset from its file. Registered once per kind, process-wide.
struct AssetKind {
    std::string folder;     // under the data folder
    std::string extension;  // ".json", ".wav"
    std::function<std::shared_ptr<const void>(World& world, const std::string& path,
                                              std::string& err)>
        load;
    // Kinds that can be made without a file (procedural sounds): used when no file exists.
    std::function<std::shared_ptr<const void>(World& world, const std::string& name)> builtin;
};
void registerAssetKind(const std::string& kind, AssetKind k);
const AssetKind* findAssetKind(std::string_view kind);

class AssetStore : public Service {
  public:
    explicit AssetStore(World& world);
    ~AssetStore() override;

    void setRoot(std::string dir) { root_ = std::move(dir); }
    const std::string& root() const { return root_; }
    static std::string defaultRoot();

    // The template's original object, loading it on first use; null with err set.
    SceneObject* templateObject(std::string_view name, std::string& err);
    std::shared_ptr<const void> asset(std::string_view kind, std::string_view name,
                                      std::string& err);
    template <class T>
    std::shared_ptr<const T> get(std::string_view kind, std::string_view name, std::string& err) {
        return std::static_pointer_cast<const T>(asset(kind, name, err));
    }
    Scene& templates() { return *templates_; }
    ReadContext readContext();

  private:
    World& world_;
    std::string root_;
    std::unique_ptr<Scene> templates_;
    std::map<std::string, SceneObject*, std::less<>> templateByName_;
    std::map<std::string, bool, std::less<>> loadingTemplates_;
    std::map<std::string, std::shared_ptr<const void>, std::less<>> assets_;
};

}  // namespace brawler
