#include "App/StoreConfirmation.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/Bundle.h"
#include "foundation/NumberFormatter.h"
#include "foundation/Str.h"
#include "ui/AlertView.h"

void StoreConfirmation::askThePlayer(const svc::Product& product, std::function<void(bool)> answer) {
  const std::string title = product.localizedTitle.empty() ? product.identifier : product.localizedTitle;
  const std::string price = fnd::NumberFormatter::currency(product.price, product.priceLocale, product.currencyCode);
  ui::AlertView::create(title, fnd::str::format(fnd::localized("store01"), {title, price}),
                        fnd::localized("button2_CANCEL"), {fnd::localized("store02")},
                        [answer](ui::AlertView&, int index) { answer(index == 1); })
      ->show();
}

bool StoreConfirmation::headlessRun() {
  const char* v = std::getenv("MIREL_HEADLESS");
  return v && *v && std::string_view(v) != "0";
}
