/*
 * Registers the info windows from one table that pairs each window kind with its factory.
 * Registration and removal both loop over that table, so a new kind with the same factory
 * signature needs just one more row.
 */
#include "UILayers/InfoWindows.h"

#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIInfoWindow.h"

namespace {

using Factory = fnd::RefPtr<VLUIInfoWindow> (*)(VLTileBaseClass*, VLMapUtility*, TileData*);

constexpr std::pair<FarmWindow, Factory> kKinds[] = {
    {FarmWindow::CropInfo, &VLUIInfoWindow::cropInfoWindow},
    {FarmWindow::BigMushroomInfo, &VLUIInfoWindow::diaInfoWindow},
    {FarmWindow::FunctionDecoInfo, &VLUIInfoWindow::functionDecoInfoWindow},
    {FarmWindow::CharaDecoInfo, &VLUIInfoWindow::charaDecoInfoWindow},
    {FarmWindow::ExpandInfo, &VLUIInfoWindow::expandInfoWithLayer},
};

}  // namespace

void registerInfoWindows() {
  // Each lambda keeps its own copy of the factory pointer.
  for (const auto& entry : kKinds)
    registerFarmWindow(entry.first, [make = entry.second](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
      // An opener that is not a farm reaches the factory as a null pointer.
      return make(dynamic_cast<VLTileBaseClass*>(r.opener), r.mapU, r.tile);
    });
}

void unregisterInfoWindows() {
  for (const auto& [kind, make] : kKinds) registerFarmWindow(kind, nullptr);
}
