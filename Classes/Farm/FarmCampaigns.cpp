/*
 * Keeps one process-wide set of campaign answers, which the setters replace whole or in part and
 * the query functions consult on each call. An empty answer gives the no-campaign result, so
 * callers need no check of their own.
 */
#include "Farm/FarmCampaigns.h"

#include "Farm/LimitedEventSale.h"
#include "Util/VLUtil.h"

namespace {
FarmCampaigns& installed() {
  static FarmCampaigns c;
  return c;
}
}  // namespace

void setFarmCampaigns(FarmCampaigns campaigns) { installed() = std::move(campaigns); }

void setFarmDecoRouletteCampaign(std::function<int(fnd::Date* outEnd, fnd::Date* outStart)> validSeries,
                                 std::function<bool()> isUpdated) {
  installed().validSeriesOfLimitedDecoRoulette = std::move(validSeries);
  installed().isUpdatedLimitedDecoRoulette = std::move(isUpdated);
}

void setFarmInvitationCampaign(std::function<bool(fnd::Date* outEnd, fnd::Date* outStart)> answer) {
  installed().isValidInvitationCampaign = std::move(answer);
}

int farmValidSeriesOfLimitedDecoRoulette(fnd::Date* outEnd, fnd::Date* outStart) {
  const auto& f = installed().validSeriesOfLimitedDecoRoulette;
  // With nothing installed both dates stay untouched, so the returned id has to be tested before
  // they are read.
  return f ? f(outEnd, outStart) : kNoDecoRouletteSeries;
}

bool farmIsUpdatedLimitedDecoRoulette() {
  const auto& f = installed().isUpdatedLimitedDecoRoulette;
  return f && f();
}

bool farmIsValidInvitationCampaign(fnd::Date* outEnd, fnd::Date* outStart) {
  const auto& f = installed().isValidInvitationCampaign;
  return f && f(outEnd, outStart);
}

// Without an answer of its own the farm refreshes the event record from the "event" table.
void farmRefreshLimitedEvent() {
  // An installed refresh replaces the table path below; one call never runs both.
  if (const auto& f = installed().refreshLimitedEvent) return f();
  LimitedEventSale::isNewSale(VLUtil::sharedUserData(), VLUtil::sharedPlist());
  LimitedEventSale::checkValidation(VLUtil::sharedUserData());
}
