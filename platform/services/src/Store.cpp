#include "services/Store.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ServicesSupport.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace svc {
namespace {

constexpr const char* kTag = "Store";
constexpr uint64_t kFirstTransaction = 1000000000000001ULL;
constexpr size_t kMaxCatalogueBytes = 1 << 20;
constexpr size_t kMaxProducts = 1000;
constexpr size_t kMaxQueued = 1000;

std::mutex gSharedMutex;
std::shared_ptr<Store> gShared;

PaymentTransaction::State stateFromText(const std::string& s) {
  if (s == "purchased") return PaymentTransaction::State::Purchased;
  if (s == "failed") return PaymentTransaction::State::Failed;
  if (s == "restored") return PaymentTransaction::State::Restored;
  return PaymentTransaction::State::Purchasing;
}

}  // namespace

const char* toString(PaymentTransaction::State state) {
  switch (state) {
    case PaymentTransaction::State::Purchasing: return "purchasing";
    case PaymentTransaction::State::Purchased: return "purchased";
    case PaymentTransaction::State::Failed: return "failed";
    case PaymentTransaction::State::Restored: return "restored";
  }
  return "purchasing";
}

Store& Store::shared() {
  std::lock_guard<std::mutex> lock(gSharedMutex);
  if (!gShared) gShared = std::make_shared<CatalogueStore>(detail::documentsFolder() / "StoreQueue.json");
  return *gShared;
}

void Store::setShared(std::shared_ptr<Store> store) {
  std::lock_guard<std::mutex> lock(gSharedMutex);
  detail::replaceShared(gShared, std::move(store));
}

// ---------------------------------------------------------------------------------------------
// QueueStore

struct QueueStore::Shared {
  QueueStore* owner = nullptr;
  std::vector<TransactionObserver*> observers;
  std::map<uint64_t, ProductsRequestDelegate*> requests;
  uint64_t nextRequest = 1;
};

QueueStore::QueueStore(std::optional<std::filesystem::path> queueFile)
    : shared_(std::make_shared<Shared>()), queueFile_(std::move(queueFile)) {
  shared_->owner = this;
  load();
}

QueueStore::~QueueStore() { shared_->owner = nullptr; }

void QueueStore::requestProducts(std::set<std::string> ids, ProductsRequestDelegate* delegate) {
  if (!delegate) return;
  uint64_t id = shared_->nextRequest++;
  shared_->requests[id] = delegate;
  ProductsAnswer answer = answerProducts(ids);
  std::weak_ptr<Shared> weak = shared_;
  fnd::dispatch::async_main([weak, id, answer = std::move(answer)] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    auto it = s->requests.find(id);
    if (it == s->requests.end()) return;  // cancelled
    ProductsRequestDelegate* d = it->second;
    s->requests.erase(it);
    switch (answer.kind) {
      case ProductsAnswer::Kind::Response: d->didReceiveResponse(&answer.response); break;
      case ProductsAnswer::Kind::NoResponse: d->didReceiveResponse(nullptr); break;
      case ProductsAnswer::Kind::Failure: d->didFail(answer.failure); break;
    }
  });
}

void QueueStore::cancelProductRequests(ProductsRequestDelegate* delegate) {
  for (auto it = shared_->requests.begin(); it != shared_->requests.end();)
    it = it->second == delegate ? shared_->requests.erase(it) : std::next(it);
}

void QueueStore::addTransactionObserver(TransactionObserver* observer) {
  if (!observer) return;
  auto& obs = shared_->observers;
  if (std::find(obs.begin(), obs.end(), observer) != obs.end()) return;
  obs.push_back(observer);
  // A new observer hears of every settled transaction still waiting to be finished.
  std::vector<PaymentTransaction> waiting;
  for (const auto& t : queue_)
    if (t.state != PaymentTransaction::State::Purchasing) waiting.push_back(t);
  if (!waiting.empty()) deliverBatch(std::move(waiting), observer);
}

void QueueStore::removeTransactionObserver(TransactionObserver* observer) {
  auto& obs = shared_->observers;
  obs.erase(std::remove(obs.begin(), obs.end(), observer), obs.end());
}

std::string QueueStore::nextTransactionId() { return std::to_string(kFirstTransaction - 1 + nextTransaction_++); }

void QueueStore::addPayment(const std::string& productIdentifier) {
  if (queue_.size() >= kMaxQueued) {
    fnd::logError(kTag, "payment queue full (", queue_.size(), " unfinished transactions); payment refused");
    PaymentTransaction t;
    t.transactionIdentifier = nextTransactionId();
    t.productIdentifier = productIdentifier;
    t.state = PaymentTransaction::State::Failed;
    t.errorCode = static_cast<int>(StoreError::PaymentNotAllowed);
    t.errorDescription = "Too many unfinished purchases.";
    t.transactionDate = fnd::Date::now();
    queue_.push_back(t);
    deliverBatch({t});
    return;
  }
  PaymentTransaction t;
  t.transactionIdentifier = nextTransactionId();
  t.productIdentifier = productIdentifier;
  t.state = PaymentTransaction::State::Purchasing;
  t.transactionDate = fnd::Date::now();
  queue_.push_back(t);
  save();
  deliverBatch({t});
  std::weak_ptr<Shared> weak = shared_;
  std::string id = t.transactionIdentifier;
  decidePayment(t, [weak, id](Settlement outcome) {
    // Settlements reach the queue on the main run loop, after the purchasing batch.
    fnd::dispatch::async_main([weak, id, outcome = std::move(outcome)] {
      auto s = weak.lock();
      if (s && s->owner) s->owner->settle(id, outcome);
    });
  });
}

void QueueStore::settle(const std::string& transactionId, Settlement outcome) {
  auto it = std::find_if(queue_.begin(), queue_.end(),
                         [&](const PaymentTransaction& t) { return t.transactionIdentifier == transactionId; });
  if (it == queue_.end() || it->state != PaymentTransaction::State::Purchasing) return;
  if (outcome.state == PaymentTransaction::State::Purchasing) return;  // still under way
  it->state = outcome.state;
  it->transactionDate = fnd::Date::now();
  if (outcome.state == PaymentTransaction::State::Failed) {
    it->errorCode = outcome.errorCode.value_or(static_cast<int>(StoreError::Unknown));
    it->errorDescription = outcome.errorDescription;
  }
  PaymentTransaction copy = *it;
  save();
  deliverBatch({copy});
}

void QueueStore::finishTransaction(const std::string& transactionIdentifier) {
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const PaymentTransaction& t) {
    return t.transactionIdentifier == transactionIdentifier;
  });
  if (it == queue_.end()) {
    fnd::logWarning(kTag, "finishTransaction: no transaction ", transactionIdentifier, " in the queue");
    return;
  }
  if (it->state == PaymentTransaction::State::Purchasing) {
    fnd::logError(kTag, "finishTransaction: transaction ", transactionIdentifier,
                  " is still being purchased; not finished");
    return;
  }
  PaymentTransaction removed = *it;
  queue_.erase(it);
  save();
  std::weak_ptr<Shared> weak = shared_;
  fnd::dispatch::async_main([weak, removed] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    auto observers = s->observers;
    for (auto* o : observers) {
      if (std::find(s->observers.begin(), s->observers.end(), o) == s->observers.end()) continue;
      o->removedTransactions({removed});
    }
  });
}

void QueueStore::restoreCompletedTransactions() {
  RestoreAnswer answer = answerRestore();
  std::vector<PaymentTransaction> restored;
  if (!answer.failure) {
    for (size_t i = 0; i < answer.productIdentifiers.size(); ++i) {
      PaymentTransaction t;
      t.transactionIdentifier = nextTransactionId();
      t.productIdentifier = answer.productIdentifiers[i];
      if (i < answer.originalTransactionIdentifiers.size())
        t.originalTransactionIdentifier = answer.originalTransactionIdentifiers[i];
      t.state = PaymentTransaction::State::Restored;
      t.transactionDate = fnd::Date::now();
      queue_.push_back(t);
      restored.push_back(t);
    }
    if (!restored.empty()) save();
  }
  if (!restored.empty()) deliverBatch(restored);
  std::weak_ptr<Shared> weak = shared_;
  std::optional<std::string> failure = answer.failure;
  fnd::dispatch::async_main([weak, failure] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    auto observers = s->observers;
    for (auto* o : observers) {
      if (std::find(s->observers.begin(), s->observers.end(), o) == s->observers.end()) continue;
      if (failure) o->restoreFailed(*failure);
      else o->restoreFinished();
    }
  });
}

std::vector<PaymentTransaction> QueueStore::pendingTransactions() const { return queue_; }

void QueueStore::enqueueBatch(std::vector<PaymentTransaction> transactions) {
  for (auto& t : transactions) {
    if (t.transactionIdentifier.empty()) t.transactionIdentifier = nextTransactionId();
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const PaymentTransaction& q) {
      return q.transactionIdentifier == t.transactionIdentifier;
    });
    if (it != queue_.end()) *it = t;
    else queue_.push_back(t);
  }
  save();
  deliverBatch(std::move(transactions));
}

void QueueStore::deliverBatch(std::vector<PaymentTransaction> batch, TransactionObserver* only) {
  std::weak_ptr<Shared> weak = shared_;
  fnd::dispatch::async_main([weak, batch = std::move(batch), only] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    auto observers = s->observers;  // an observer may remove itself or others while it is told
    for (auto* o : observers) {
      if (only && o != only) continue;
      if (std::find(s->observers.begin(), s->observers.end(), o) == s->observers.end()) continue;
      o->updatedTransactions(batch);
    }
  });
}

void QueueStore::save() const {
  if (!queueFile_) return;
  nlohmann::json doc;
  doc["next"] = nextTransaction_;
  doc["transactions"] = nlohmann::json::array();
  for (const auto& t : queue_) {
    nlohmann::json j{{"id", t.transactionIdentifier},
                     {"product", t.productIdentifier},
                     {"state", toString(t.state)},
                     {"date", t.transactionDate.sinceReference2001()}};
    if (t.errorCode) j["error"] = *t.errorCode;
    if (!t.errorDescription.empty()) j["description"] = t.errorDescription;
    if (!t.originalTransactionIdentifier.empty()) j["original"] = t.originalTransactionIdentifier;
    doc["transactions"].push_back(std::move(j));
  }
  if (!detail::writeFileAtomically(*queueFile_, doc.dump(1), fnd::files::Access::Private))
    fnd::logError(kTag, "cannot write the payment queue to ", queueFile_->string());
}

void QueueStore::load() {
  if (!queueFile_) return;
  auto text = detail::readSmallFile(*queueFile_, kMaxCatalogueBytes);
  if (!text) return;  // no queue yet
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("transactions") || !doc["transactions"].is_array()) {
    fnd::logError(kTag, "the payment queue file ", queueFile_->string(), " is damaged; set aside, queue empty");
    detail::setAside(*queueFile_);
    return;
  }
  if (doc.contains("next") && doc["next"].is_number_unsigned()) nextTransaction_ = doc["next"].get<uint64_t>();
  for (const auto& j : doc["transactions"]) {
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("product") ||
        !j["product"].is_string())
      continue;
    if (queue_.size() >= kMaxQueued) break;
    PaymentTransaction t;
    t.transactionIdentifier = j["id"].get<std::string>();
    t.productIdentifier = j["product"].get<std::string>();
    // A "state" that is no text (a damaged file) reads as a purchase still running.
    t.state = stateFromText(j.contains("state") && j["state"].is_string() ? j["state"].get<std::string>() : std::string());
    if (j.contains("date") && j["date"].is_number()) t.transactionDate = fnd::Date::fromReference2001(j["date"].get<double>());
    if (j.contains("error") && j["error"].is_number_integer()) t.errorCode = j["error"].get<int>();
    if (j.contains("description") && j["description"].is_string()) t.errorDescription = j["description"].get<std::string>();
    if (j.contains("original") && j["original"].is_string())
      t.originalTransactionIdentifier = j["original"].get<std::string>();
    // A purchase interrupted before the player answered never happened: it failed as cancelled.
    if (t.state == PaymentTransaction::State::Purchasing) {
      t.state = PaymentTransaction::State::Failed;
      t.errorCode = static_cast<int>(StoreError::PaymentCancelled);
      t.errorDescription = "The purchase was interrupted.";
    }
    queue_.push_back(std::move(t));
  }
}

// ---------------------------------------------------------------------------------------------
// CatalogueStore

CatalogueStore::CatalogueStore(std::optional<std::filesystem::path> queueFile) : QueueStore(std::move(queueFile)) {}

bool CatalogueStore::loadCatalogue(const std::filesystem::path& file) {
  catalogue_.clear();
  auto text = detail::readSmallFile(file, kMaxCatalogueBytes);
  if (!text) {
    fnd::logError(kTag, "cannot read the product catalogue ", file.string(), "; the store refuses payments");
    return false;
  }
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  const nlohmann::json* list = nullptr;
  if (!doc.is_discarded() && doc.is_array()) list = &doc;
  else if (!doc.is_discarded() && doc.is_object() && doc.contains("products") && doc["products"].is_array())
    list = &doc["products"];
  if (!list) {
    fnd::logError(kTag, "the product catalogue ", file.string(), " is not a list of products; the store refuses payments");
    return false;
  }
  std::vector<Product> products;
  size_t skipped = 0;
  for (const auto& j : *list) {
    if (products.size() >= kMaxProducts) {
      fnd::logError(kTag, "product catalogue ", file.string(), " holds more than ", kMaxProducts, " products; the rest ignored");
      break;
    }
    if (!j.is_object() || !j.contains("identifier") || !j["identifier"].is_string() || !j.contains("price") ||
        !j["price"].is_number() || j["identifier"].get<std::string>().empty() || j["price"].get<double>() < 0) {
      ++skipped;
      continue;
    }
    Product p;
    p.identifier = j["identifier"].get<std::string>();
    p.price = j["price"].get<double>();
    if (j.contains("locale") && j["locale"].is_string()) p.priceLocale = fnd::Locale::named(j["locale"].get<std::string>());
    if (j.contains("currency") && j["currency"].is_string()) p.currencyCode = j["currency"].get<std::string>();
    if (j.contains("title") && j["title"].is_string()) p.localizedTitle = j["title"].get<std::string>();
    if (j.contains("description") && j["description"].is_string())
      p.localizedDescription = j["description"].get<std::string>();
    products.push_back(std::move(p));
  }
  if (skipped) fnd::logError(kTag, "product catalogue ", file.string(), ": ", skipped, " malformed entries skipped");
  catalogue_ = std::move(products);
  return true;
}

void CatalogueStore::setCatalogue(std::vector<Product> products) { catalogue_ = std::move(products); }

void CatalogueStore::setConfirmHook(ConfirmHook hook) { confirm_ = std::move(hook); }

const Product* CatalogueStore::find(const std::string& id) const {
  for (const auto& p : catalogue_)
    if (p.identifier == id) return &p;
  return nullptr;
}

QueueStore::ProductsAnswer CatalogueStore::answerProducts(const std::set<std::string>& ids) {
  ProductsAnswer a;
  for (const auto& id : ids) {
    if (const Product* p = find(id)) a.response.products.push_back(*p);
    else a.response.invalidIdentifiers.push_back(id);
  }
  return a;
}

void CatalogueStore::decidePayment(const PaymentTransaction& transaction, std::function<void(Settlement)> settle) {
  const Product* product = find(transaction.productIdentifier);
  if (!product) {
    settle({PaymentTransaction::State::Failed, static_cast<int>(StoreError::PaymentInvalid),
            "The product is not available."});
    return;
  }
  if (!confirm_) {
    fnd::logInfo(kTag, "purchase of ", product->identifier, " declined: there is no way to ask the player",
                 detail::isHeadless() ? " in a headless run" : "");
    settle({PaymentTransaction::State::Failed, static_cast<int>(StoreError::PaymentCancelled),
            "The purchase was cancelled."});
    return;
  }
  // The hook may answer at once or later (after a dialog); only its first answer counts.
  auto answered = std::make_shared<bool>(false);
  std::string id = product->identifier;
  confirm_(*product, [settle, answered, id](bool approved) {
    if (*answered) return;
    *answered = true;
    if (approved) {
      fnd::logInfo(kTag, "purchase of ", id, " confirmed by the player (offline store: nothing is charged)");
      settle({PaymentTransaction::State::Purchased, std::nullopt, {}});
    } else {
      settle({PaymentTransaction::State::Failed, static_cast<int>(StoreError::PaymentCancelled),
              "The purchase was cancelled."});
    }
  });
}

// ---------------------------------------------------------------------------------------------
// FakeStore

void FakeStore::scriptRequestFailure(std::string localizedDescription) {
  ProductsAnswer a;
  a.kind = ProductsAnswer::Kind::Failure;
  a.failure = std::move(localizedDescription);
  scriptedAnswers_.push_back(std::move(a));
}

void FakeStore::scriptNoResponse() {
  ProductsAnswer a;
  a.kind = ProductsAnswer::Kind::NoResponse;
  scriptedAnswers_.push_back(std::move(a));
}

void FakeStore::scriptNextPayment(PaymentTransaction::State state, std::optional<int> errorCode,
                                  std::string errorDescription) {
  scriptedPayments_.push_back({state, errorCode, std::move(errorDescription)});
}

void FakeStore::scriptRestore(std::vector<std::string> productIdentifiers, std::vector<std::string> originals) {
  scriptedRestores_.push_back({std::move(productIdentifiers), std::move(originals), std::nullopt});
}

void FakeStore::scriptRestoreFailure(std::string localizedDescription) {
  scriptedRestores_.push_back({{}, {}, std::move(localizedDescription)});
}

void FakeStore::finishTransaction(const std::string& transactionIdentifier) {
  finished_.push_back(transactionIdentifier);
  QueueStore::finishTransaction(transactionIdentifier);
}

void FakeStore::restoreCompletedTransactions() {
  ++restores_;
  QueueStore::restoreCompletedTransactions();
}

QueueStore::ProductsAnswer FakeStore::answerProducts(const std::set<std::string>& ids) {
  requests_.push_back(ids);
  if (!scriptedAnswers_.empty()) {
    ProductsAnswer a = std::move(scriptedAnswers_.front());
    scriptedAnswers_.erase(scriptedAnswers_.begin());
    return a;
  }
  ProductsAnswer a;
  for (const auto& id : ids) {
    auto it = std::find_if(catalogue_.begin(), catalogue_.end(), [&](const Product& p) { return p.identifier == id; });
    if (it != catalogue_.end()) a.response.products.push_back(*it);
    else a.response.invalidIdentifiers.push_back(id);
  }
  return a;
}

void FakeStore::decidePayment(const PaymentTransaction& transaction, std::function<void(Settlement)> settle) {
  payments_.push_back(transaction.productIdentifier);
  Settlement s;
  if (!scriptedPayments_.empty()) {
    s = std::move(scriptedPayments_.front());
    scriptedPayments_.erase(scriptedPayments_.begin());
  }
  settle(std::move(s));
}

QueueStore::RestoreAnswer FakeStore::answerRestore() {
  if (scriptedRestores_.empty()) return {};
  RestoreAnswer a = std::move(scriptedRestores_.front());
  scriptedRestores_.erase(scriptedRestores_.begin());
  return a;
}

}  // namespace svc
