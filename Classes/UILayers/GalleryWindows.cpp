/*
 * Supplies the farm's window registry with makers for the character gallery and the picture book's
 * chapter screen. Each maker first looks for the farm beneath the requesting layer. The gallery is
 * refused without one, while the book still opens and is simply handed a null farm.
 */
#include "UILayers/GalleryWindows.h"

#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/CharacterGallaryScene.h"
#include "UILayers/VLUIBookSelectionLayer.h"
#include "foundation/Log.h"

namespace {

// The farm a window stands on: the opener itself, or the nearest farm among its openers and parents.
VLTileBaseClass* farmOf(VLUILayer* opener) {
  // The sendLayer() chain is followed before the parent() chain, so a farm among the openers wins
  // over one found in the node tree. Both walks start at the opener itself; a null opener skips
  // both and gives nullptr.
  for (VLUILayer* layer = opener; layer; layer = layer->sendLayer())
    if (auto* farm = dynamic_cast<VLTileBaseClass*>(layer)) return farm;
  for (eng::Node* node = opener; node; node = node->parent())
    if (auto* farm = dynamic_cast<VLTileBaseClass*>(node)) return farm;
  return nullptr;
}

}  // namespace

void registerGalleryWindows() {
  registerFarmWindow(FarmWindow::CharacterGallery, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    VLTileBaseClass* farm = farmOf(r.opener);
    if (!farm) {
      fnd::logError("gallery", "the character gallery opens only over a farm");
      return nullptr;
    }
    return CharacterGallaryScene::layerWithLayer(farm, r.fromRenameMenu);
  });
  registerFarmWindow(FarmWindow::BookSelection, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    fnd::RefPtr<VLUIBookSelectionLayer> book = VLUIBookSelectionLayer::layerWithLayer(r.opener);
    if (book) book->setMainFarmScene(farmOf(r.opener));
    return book;
  });
}

// Clears the two makers held by the screens as well as the registry entries, so nothing installed
// for one test reaches the next.
void unregisterGalleryWindows() {
  registerFarmWindow(FarmWindow::CharacterGallery, nullptr);
  registerFarmWindow(FarmWindow::BookSelection, nullptr);
  CharacterGallaryScene::setMiniGameMenuMaker(nullptr);
  VLUIBookSelectionLayer::setWebPageMaker(nullptr);
}
