#pragma once
// What the farm's HUD asks the screens of the limited decoration roulette, the invitation
// campaign and the limited event about their campaigns: whether one runs, with its dates, and
// whether the player has seen it. Those screens install their answers here; until they do, no
// campaign runs and nothing is new, so the farm shows no reminder and no highlight.

#include <functional>

#include "foundation/Date.h"

// The id that stands for "no decoration series runs".
constexpr int kNoDecoRouletteSeries = 2147483647;

struct FarmCampaigns {
  // The running limited decoration series: its id with its end and start dates (either pointer
  // may be null), or kNoDecoRouletteSeries.
  std::function<int(fnd::Date* outEnd, fnd::Date* outStart)> validSeriesOfLimitedDecoRoulette;
  // A series runs that the player has not opened yet.
  std::function<bool()> isUpdatedLimitedDecoRoulette;
  // Whether an invitation campaign runs, with its end and start dates (either pointer may be null).
  std::function<bool(fnd::Date* outEnd, fnd::Date* outStart)> isValidInvitationCampaign;
  // Refreshes the current limited event from the "event" table (it may reset the event button's
  // highlight state).
  std::function<void()> refreshLimitedEvent;
};

// Installs the answers (a member left empty answers as when nothing is installed).
void setFarmCampaigns(FarmCampaigns campaigns);
// Installs the limited decoration roulette's two answers alone, leaving the others as they are.
void setFarmDecoRouletteCampaign(std::function<int(fnd::Date* outEnd, fnd::Date* outStart)> validSeries,
                                 std::function<bool()> isUpdated);

// Installs only the invitation campaign's answer (the other answers stay as they are).
void setFarmInvitationCampaign(std::function<bool(fnd::Date* outEnd, fnd::Date* outStart)> answer);

// The installed answers, or none.
int farmValidSeriesOfLimitedDecoRoulette(fnd::Date* outEnd, fnd::Date* outStart);
bool farmIsUpdatedLimitedDecoRoulette();
bool farmIsValidInvitationCampaign(fnd::Date* outEnd, fnd::Date* outStart);
void farmRefreshLimitedEvent();
