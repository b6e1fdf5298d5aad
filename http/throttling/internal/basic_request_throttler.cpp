#include "http/throttling/internal/basic_request_throttler.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "foundation/fundamentals/epoch_time_point_formatter.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/logging/log.h"
#include "http/throttling/internal/retry_after_parsing.h"
#include "http/values/http_status_code.h"

namespace lum::http::internals {
namespace {

using fundamentals::chrono_algorithms::EpochTimePoint;

constexpr const char* kChannel = "HttpTraffic";

// `start` plus `delay`, kept within what the system clock can represent: a Retry-After of any size must
// neither wrap around nor overflow when it is compared with or converted to the clock's own resolution.
EpochTimePoint retryAfterInstant(std::chrono::sys_seconds start, std::chrono::seconds delay) {
  using Rep = std::chrono::seconds::rep;
  const Rep latest =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::time_point::max())
          .time_since_epoch()
          .count();
  const Rep earliest =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::time_point::min())
          .time_since_epoch()
          .count();
  Rep sum = 0;
  if (__builtin_add_overflow(start.time_since_epoch().count(), delay.count(), &sum)) {
    sum = delay.count() > 0 ? latest : earliest;
  }
  return EpochTimePoint{std::chrono::sys_seconds(std::chrono::seconds(std::clamp(sum, earliest, latest)))};
}

}  // namespace

BasicRequestThrottler::BasicRequestThrottler(
    const fundamentals::SimpleClock<std::chrono::steady_clock>& clock,
    RetryAfterGenerator retryAfterGenerator,
    const fundamentals::SimpleClock<std::chrono::system_clock>& systemClock)
    : clock_(&clock), systemClock_(&systemClock), retryAfterGenerator_(std::move(retryAfterGenerator)) {
  if (!retryAfterGenerator_) throw std::invalid_argument("The retry-after generator must not be empty.");
}

bool BasicRequestThrottler::shouldThrottle(const RequestContext& context) {
  const std::string contextKey = key(context);
  if (!isThrottled(context, contextKey)) return false;

  KeyState& state = states_.at(contextKey);
  service_library::logChannelInformation(
      kChannel,
      "Throttling request [{}] for '{}': retry after={:`null`{:%F %TT%z}}, queue size={}, "
      "waiting for control request={}",
      context.request.id, contextKey, state.retryAfter, state.queue.size(), state.waitingForControl);
  state.queue.push_back(context);
  return true;
}

std::vector<RequestContext> BasicRequestThrottler::dequeue() {
  std::vector<RequestContext> released;
  const auto systemNow = systemClock_->now();
  for (auto& [stateKey, state] : states_) {
    if (state.retryAfter) {
      const EpochTimePoint retryAfter = state.retryAfter.value();
      if (systemNow < retryAfter.time || state.waitingForControl) {
        service_library::logTrace(
            "Skipping dequeuing requests for '{}': retry after={:%F %TT%z}, waiting for control request={}",
            stateKey, retryAfter, state.waitingForControl);
      } else if (!state.queue.empty()) {
        // One request probes whether the service answers again; the rest wait for its response.
        RequestContext control = std::move(state.queue.front());
        state.queue.pop_front();
        service_library::logInformation("Dequeuing a control request [{}] for '{}' after being throttled.",
                                        control.request.id, stateKey);
        state.releasedIds.insert(control.request.id);
        released.push_back(std::move(control));
        state.waitingForControl = true;
      } else {
        service_library::logTrace("Skipping dequeuing requests for '{}', because there are none.", stateKey);
      }
      continue;
    }

    const std::int64_t waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - state.waitStart).count();
    const std::uint64_t count = std::min<std::uint64_t>(state.queue.size(), dequeueBudget(waited));
    for (std::uint64_t i = 0; i < count; ++i) {
      state.releasedIds.insert(state.queue.front().request.id);
      released.push_back(std::move(state.queue.front()));
      state.queue.pop_front();
    }
    service_library::logInformation("Dequeued {} ready request(s) for '{}'.", count, stateKey);
  }
  // A key whose retry-after has passed and that holds nothing would throttle no request any more.
  std::erase_if(states_, [&systemNow](const auto& entry) {
    const KeyState& state = entry.second;
    return state.queue.empty() && (!state.retryAfter || !(systemNow < state.retryAfter.value().time));
  });
  return released;
}

void BasicRequestThrottler::onResponse(const RequestContext& context) {
  const std::string contextKey = key(context);
  KeyState* state = findState(contextKey);
  if (state != nullptr) {
    state->waitingForControl = false;
    state->waitStart = clock_->now();
    state->releasedIds.erase(context.request.id);
  }
  const auto& status = context.response.statusCode;
  const bool succeeded = status.hasValue() && static_cast<std::int32_t>(status.value()) >= 200 &&
                         static_cast<std::int32_t>(status.value()) <= 299;
  if (succeeded) {
    onSuccess(context, contextKey, state);
  } else {
    onFailure(context, contextKey, state);
  }
}

std::vector<RequestContext> BasicRequestThrottler::releaseAll() {
  std::vector<RequestContext> held;
  for (auto& [stateKey, state] : states_) {
    for (RequestContext& context : state.queue) held.push_back(std::move(context));
  }
  states_.clear();
  return held;
}

void BasicRequestThrottler::onSuccess(const RequestContext& context, const std::string& key,
                                      KeyState* state) {
  if (state == nullptr) return;
  service_library::logTrace("Received a successful response [{}] for '{}'. Resetting retry after.",
                            context.response.requestId, key);
  state->retryAfter.reset();
}

void BasicRequestThrottler::applyRetryAfter(const std::string& key, const RequestContext& context) {
  KeyState& state = states_.try_emplace(key, clock_->now()).first->second;
  state.releasedIds.clear();

  fundamentals::Optional<std::string> header;
  if (const auto found = context.response.headers.find("Retry-After");
      found != context.response.headers.end()) {
    header = found->second;
  }
  fundamentals::Optional<std::chrono::seconds> delay;
  if (header) delay = parseRetryAfter(header.value());
  if (!delay) delay = retryAfterGenerator_();

  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(systemClock_->now());
  state.retryAfter = retryAfterInstant(now, delay.value());
  service_library::logChannelWarning(
      kChannel,
      "Request [{}] failed with code {:`<null>`{:c}}. Further requests to '{}' will be throttled until at "
      "least '{:%F %TT%z}' (Retry-After header exists={:v}).",
      context.request.id, context.response.statusCode, key, state.retryAfter.value(), header);
}

bool BasicRequestThrottler::isThrottled(const RequestContext& context, const std::string& key) const {
  const auto found = states_.find(key);
  if (found == states_.end()) return false;
  const KeyState& state = found->second;
  if (state.releasedIds.contains(context.request.id)) return false;
  // Newcomers queue behind held requests, so the key's requests keep their order.
  if (!state.queue.empty()) return true;
  return state.retryAfter && systemClock_->now() < state.retryAfter.value().time;
}

BasicRequestThrottler::KeyState* BasicRequestThrottler::findState(const std::string& key) {
  const auto found = states_.find(key);
  return found == states_.end() ? nullptr : &found->second;
}

}  // namespace lum::http::internals
