// The restart at the title takes away the platform controls a screen left over the engine's view
// (switches, buttons, web views, spinners), ends text editing and leaves everything else.
#include <gtest/gtest.h>

#include "App/AppPorts.h"
#include "Util/VLUtil.h"
#include "ui/Controls.h"
#include "ui/View.h"
#include "ui/WebView.h"

namespace {

TEST(RestartControls, SwitchesButtonsWebViewsAndSpinnersGoAndATextFieldLosesTheKeyboard) {
  ui::EngineHostView::shared().reset();
  ui::View* host = VLUtil::glView();
  fnd::RefPtr<ui::View> plain = ui::View::create({0, 0, 10, 10});
  fnd::RefPtr<ui::TextField> field = ui::TextField::create({0, 0, 100, 20});
  fnd::RefPtr<ui::View> gone[] = {ui::Switch::create(), ui::Button::create(ui::Button::Type::InfoLight),
                                   ui::WebView::create({0, 0, 100, 100}),
                                   ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge)};
  host->addSubview(plain.get());
  host->addSubview(field.get());
  for (auto& v : gone) host->addSubview(v.get());
  ASSERT_TRUE(field->becomeFirstResponder());

  AppPorts().closeOpenControls();

  for (auto& v : gone) EXPECT_EQ(v->superview(), nullptr) << int(v->kind());
  EXPECT_EQ(plain->superview(), host);
  EXPECT_EQ(field->superview(), host);
  EXPECT_FALSE(field->isFirstResponder());
  ui::EngineHostView::shared().reset();
}

}  // namespace
