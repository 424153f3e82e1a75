#include "engine/RenderTexture.h"

#include "foundation/Log.h"

namespace eng {

namespace {
constexpr const char* kTag = "rendertexture";
}

fnd::RefPtr<OffscreenTarget> OffscreenTarget::create(int width, int height, float contentScale) {
  if (width <= 0 || height <= 0 || !(contentScale > 0) || int64_t(width) * height * contentScale * contentScale > (1 << 26)) {
    fnd::logError(kTag, "bad offscreen target size ", width, " x ", height, " at ", contentScale);
    return nullptr;
  }
  fnd::RefPtr<OffscreenTarget> t(new OffscreenTarget());
  t->scale_ = contentScale;
  t->renderer_ = std::make_unique<SoftwareRenderer>(Size(float(width), float(height)), contentScale);
  t->renderer_->beginFrame({0, 0, 0, 255});
  t->setContentSize({float(width), float(height)});
  t->sprite_ = Sprite::create();
  t->sprite_->setAnchorPoint({0, 0});
  t->addChild(t->sprite_);
  t->refreshTexture();
  return t;
}

OffscreenTarget::~OffscreenTarget() = default;

void OffscreenTarget::begin() { drawing_ = true; }

void OffscreenTarget::beginWithClear(Color4B color) {
  renderer_->beginFrame(color);
  drawing_ = true;
}

void OffscreenTarget::visitNode(Node* node) {
  if (!node) return;
  if (!drawing_) {
    fnd::logWarning(kTag, "visitNode outside begin/end is ignored");
    return;
  }
  node->visit(*renderer_, Affine::identity());
}

void OffscreenTarget::end() {
  if (!drawing_) return;
  drawing_ = false;
  refreshTexture();
}

void OffscreenTarget::clear(Color4B color) {
  renderer_->beginFrame(color);
  if (!drawing_) refreshTexture();
}

void OffscreenTarget::refreshTexture() {
  std::vector<uint8_t> bytes = renderer_->captureRGBA();
  Image image{renderer_->pixelWidth(), renderer_->pixelHeight(), {}};
  image.pixels.reserve(bytes.size() / 4);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    image.pixels.push_back(packRGBA(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]));
  auto texture = Texture::create(std::move(image), scale_);
  sprite_->setTexture(texture);
  sprite_->setTextureRect(Rect({0, 0}, contentSize()));
}

}  // namespace eng
