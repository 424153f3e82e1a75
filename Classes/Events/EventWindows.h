#pragma once
// Installs the limited event's screens where the farm, the utilities and the mini-game ask for
// them: the farm window FarmWindow::LimitedEventTop (the entry page), the event record's refresh,
// the paper-toss rounds, the story after a won round and the event's reward popup.
void registerEventWindows();
