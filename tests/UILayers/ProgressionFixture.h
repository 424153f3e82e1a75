#pragma once
// A real farm scene with the progression windows registered behind its window seam, and a small
// table source a test can fill and put in front of the built tables (rows by table name).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Data/DataTableSource.h"
#include "Farm/FarmWindows.h"
#include "TestGameContext.h"
#include "UILayers/ProgressionWindows.h"
#include "User.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

namespace progression {

// The rows a test gives by table name; other tables come from the built store.
class StubTables : public DataTableSource {
 public:
  void setFallback(DataTableSource* fallback) { fallback_ = fallback; }
  fnd::Array getPlistArray(std::string_view name) override {
    auto it = rows.find(std::string(name));
    if (it != rows.end()) return it->second;
    return fallback_ ? fallback_->getPlistArray(name) : fnd::Array{};
  }
  std::map<std::string, fnd::Array> rows;

 private:
  DataTableSource* fallback_ = nullptr;
};

class ProgressionFixture : public FarmSceneFixture {
 protected:
  void SetUp() override {
    FarmSceneFixture::SetUp();
    registerProgressionWindows();
  }
  void TearDown() override {
    testsupport::gameContext().plist = plist.get();
    unregisterProgressionWindows();
    FarmSceneFixture::TearDown();
  }
  // Puts the stub tables in front of the built ones for what the windows read.
  void useStubTables() {
    stub.setFallback(plist.get());
    testsupport::gameContext().plist = &stub;
  }
  // Draws the running scene into build/screenshots/<file>; the picture stays readable by `shot()`.
  void shoot(const char* file) {
    shot_ = std::make_unique<eng::SoftwareRenderer>(eng::Director::shared().winSize(), 1);
    farmshot::drawScene(*shot_, {10, 10, 30, 255});
    const std::filesystem::path out = farmshot::screenshotPath(file);
    ASSERT_TRUE(shot_->capturePNG(out));
    ASSERT_GT(std::filesystem::file_size(out), 1000u);
  }
  const eng::SoftwareRenderer& shot() const { return *shot_; }
  // The share of the last picture's pixels in a world rectangle within 14 of a colour.
  double share(eng::Rect world, uint32_t rgb) const { return farmshot::share(*shot_, world, rgb, 14); }
  template <class T>
  T* childOf(eng::Node* parent) {
    for (const auto& c : parent->children())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  // The first node with that tag below `root` (depth first), or null.
  static eng::Node* findTag(eng::Node* root, int tag) {
    for (const auto& c : root->children()) {
      if (c->tag() == tag) return c.get();
      if (eng::Node* n = findTag(c.get(), tag)) return n;
    }
    return nullptr;
  }

  StubTables stub;

 private:
  std::unique_ptr<eng::SoftwareRenderer> shot_;
};

}  // namespace progression
