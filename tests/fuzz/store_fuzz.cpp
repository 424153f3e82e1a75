// The store's files: the payment queue kept across runs and the product catalogue of the
// resources. The input is both; the store then answers as it does in play.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "services/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const auto& dir = fuzzsupport::scratch();
  const std::span<const uint8_t> bytes(data, size);
  fuzzsupport::write(dir / "StoreQueue.json", bytes);
  fuzzsupport::write(dir / "catalogue.json", bytes);
  svc::CatalogueStore store(dir / "StoreQueue.json");
  (void)store.pendingTransactions();
  (void)store.loadCatalogue(dir / "catalogue.json");
  (void)store.catalogue();
  (void)store.canMakePayments();
  return 0;
}
