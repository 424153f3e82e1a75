#pragma once
// A running scene on a fresh director, stepped one frame (1/60 s) at a time.
#include "HeadlessScene.h"

namespace e1test {

using testsupport::kFrame;

class EngineFixture : public testsupport::HeadlessSceneTest {};

}  // namespace e1test
