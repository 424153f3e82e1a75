#pragma once
// The interstitial-ad service: configured with an application identifier and a signature,
// started, and asked to show an interstitial. Offline nothing is shown; the calls are counted.

#include <memory>
#include <string>
#include <vector>

namespace svc {

class Interstitial {
 public:
  virtual ~Interstitial() = default;
  static Interstitial& shared();
  static void setShared(std::shared_ptr<Interstitial> service);

  virtual void configure(const std::string& appId, const std::string& signature) = 0;
  virtual void start() = 0;
  virtual void show() = 0;
};

// Play: no ad network; show() is logged (never the signature) and nothing appears.
class OfflineInterstitial : public Interstitial {
 public:
  void configure(const std::string& appId, const std::string& signature) override;
  void start() override;
  void show() override;
  bool isStarted() const { return started_; }
  int shows() const { return shows_; }

 private:
  bool configured_ = false;
  bool started_ = false;
  int shows_ = 0;
};

class RecordingInterstitial : public Interstitial {
 public:
  void configure(const std::string& appId, const std::string& signature) override {
    calls.push_back("configure:" + appId + ":" + signature);
  }
  void start() override { calls.push_back("start"); }
  void show() override { calls.push_back("show"); }
  std::vector<std::string> calls;
};

}  // namespace svc
