/*
 * Gathers label texts depth first, a parent before its children; a match needs the whole string,
 * and a null root has no texts.
 */
#include "EventFixture.h"

#include "engine/TextLabel.h"

std::vector<std::string> EventFixture::texts(eng::Node* root) {
  std::vector<std::string> out;
  if (!root) return out;
  if (auto* l = dynamic_cast<eng::TextLabel*>(root)) out.push_back(l->string());
  for (const auto& c : root->children())
    for (auto& t : texts(c.get())) out.push_back(std::move(t));
  return out;
}

bool EventFixture::shows(eng::Node* root, const std::string& text) {
  for (const auto& t : texts(root))
    if (t == text) return true;
  return false;
}
