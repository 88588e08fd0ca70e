#pragma once

// screen_steady_ours/<entry> and screen_steady_baseline: registered before the run, when the
// benchmark filter selects them (they need a walk of the app, about a minute).
void registerScreenSteadyBenchmarks();
