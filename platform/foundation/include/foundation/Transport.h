#pragma once
// The seam between URL loading and the network: a Transport performs one request on the
// calling thread and reports the response, the body in chunks, and the end.

#include <atomic>
#include <functional>
#include <optional>
#include <span>

#include "foundation/Url.h"

namespace fnd {

class Transport {
 public:
  virtual ~Transport() = default;

  // Blocks until the request ends. onResponse runs at most once (not when the request fails
  // before a reply) and before any onData; onData returns false to stop the transfer (which
  // then ends with a Cancelled error); onDone runs last, exactly once, with nothing on success.
  // `cancel`, when set by another thread, stops the transfer soon after (Cancelled).
  virtual void perform(const URLRequest& request, const std::function<void(const URLResponse&)>& onResponse,
                       const std::function<bool(std::span<const uint8_t>)>& onData,
                       const std::function<void(std::optional<URLError>)>& onDone,
                       const std::atomic<bool>* cancel) = 0;
};

// The real network, through libcurl: http and https only, redirects followed within the host
// asked (the same scheme, name and port; at most 5), a redirect elsewhere ending the request with
// an error, so that no request's headers reach a host it was not meant for; TLS certificates
// checked. No compressed encoding is asked for, so bodies and
// their lengths are the bytes the server sent.
class CurlTransport : public Transport {
 public:
  CurlTransport();
  void perform(const URLRequest& request, const std::function<void(const URLResponse&)>& onResponse,
               const std::function<bool(std::span<const uint8_t>)>& onData,
               const std::function<void(std::optional<URLError>)>& onDone,
               const std::atomic<bool>* cancel) override;
};

}  // namespace fnd
