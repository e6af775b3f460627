/*
 * Checks on/off animations by feeding them made-up frame times, so no real clock is involved. One
 * test walks a single animation through timelines of target changes, pauses and reversals; the
 * other checks that a store keeps separate progress for separate identities.
 */
#include "toolkit/animation.hpp"

#include <gtest/gtest.h>

namespace vorflux::toolkit {
namespace {

TEST(BoolAnimation, Timeline) {
  struct Step {
    double time;
    bool target;
    float value;
    bool moving;
  };
  struct Case {
    const char* name;
    float duration;
    std::vector<Step> steps;
  };
  // Steps 0.05 s apart or less move by their time; a longer pause moves by
  // one step of 0.05 s.
  const Case cases[] = {
      {"starts settled on", 0.45f, {{0.0, true, 1, false}, {1.0, true, 1, false}}},
      {"starts settled off", 0.45f, {{5.0, false, 0, false}}},
      {"moves linearly and stops", 0.2f,
       {{0.0, false, 0, false},
        {1.0, true, 0.25f, true},  // first frame after a pause: one step
        {1.05, true, 0.5f, true},
        {1.1, true, 0.75f, true},
        {1.15, true, 1, false},
        {2.0, true, 1, false}}},
      {"turns back from part way", 0.5f,
       {{0.0, false, 0, false}, {0.05, true, 0.1f, true}, {0.1, true, 0.2f, true}, {0.15, false, 0.1f, true},
        {0.2, false, 0, false}}},
      {"a pause moves one step only", 0.45f, {{0.0, true, 1, false}, {9.0, false, 1 - 0.05f / 0.45f, true}}},
      {"zero duration jumps", 0.0f, {{0.0, false, 0, false}, {0.0, true, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs a fresh animation, since the first update settles at its target without
    // moving.
    BoolAnimation a;
    for (const Step& s : c.steps) {
      // The update comes first because moving() is compared with the state this frame leaves
      // behind. With duration 0.2, a step of 0.05 s adds 0.05 / 0.2 = 0.25.
      EXPECT_NEAR(a.update(s.target, c.duration, s.time), s.value, 1e-3f) << "at " << s.time;
      EXPECT_EQ(a.moving(), s.moving) << "at " << s.time;
    }
  }
}

TEST(AnimationStore, KeepsOneValuePerIdentity) {
  AnimationStore store;
  // Starts as true so that the check below proves the call wrote false.
  bool moving = true;
  EXPECT_EQ(store.animate_bool(1, true, 0.5f, 0.0, &moving), 1.0f);
  EXPECT_FALSE(moving);
  EXPECT_EQ(store.animate_bool(2, false, 0.5f, 0.0, &moving), 0.0f);
  // 0.05 s of a 0.5 s duration is a tenth of the way, so 1 falls to 0.9.
  EXPECT_NEAR(store.animate_bool(1, false, 0.5f, 0.05, &moving), 0.9f, 1e-4f);
  EXPECT_TRUE(moving);
  // Identity 2 stays at rest although identity 1 is now under way, and the flag follows the
  // identity asked for.
  EXPECT_EQ(store.animate_bool(2, false, 0.5f, 0.05, &moving), 0.0f);
  EXPECT_FALSE(moving);
}

}  // namespace
}  // namespace vorflux::toolkit
