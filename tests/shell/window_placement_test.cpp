/*
 * Feeds stored window rectangles and screen lists to ReachablePosition and compares the top-left
 * corner it returns. A reachable place must come back unchanged, even partly off the screen;
 * otherwise the window moves fully into the nearest usable area, or to that area's top-left corner
 * when too large.
 */
#include "shell/window_placement.h"

#include <gtest/gtest.h>

namespace qorvinta {
namespace {

// One 1280x1024 screen; a second one of 1920x1080 to its right, with a 30-pixel panel on top.
const ScreenArea Left{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}};
const ScreenArea Right{{1280, 0, 1920, 1080}, {1280, 30, 1920, 1050}};

TEST(ReachablePosition, KeepsAReachablePlaceAndMovesAnUnreachableOneTheLeastDistance) {
  struct Case {
    const char* what;
    QList<ScreenArea> screens;
    QPoint stored;
    QPoint placed;
  };
  // Expected values assume the 462x233 window built in the loop: at x = -461 one column (x = 0) is
  // still on the screen, while x = 1280 is just past it and becomes 1280 - 462 = 818.
  const Case cases[] = {
      {"on the screen", {Left}, {10, 10}, {10, 10}},
      {"dragged partly off the left edge", {Left}, {-400, 100}, {-400, 100}},
      {"title bar partly above the top", {Left}, {100, -15}, {100, -15}},
      {"only the title bar's right end on the screen", {Left}, {-461, 500}, {-461, 500}},
      {"far below and to the left", {Left}, {-3000, 5000}, {0, 1024 - 233}},
      {"just off the right edge", {Left}, {1280, 100}, {1280 - 462, 100}},
      {"just above the top", {Left}, {100, -20}, {100, 0}},
      {"on a screen that is gone", {Left}, {2500, 300}, {1280 - 462, 300}},
      {"the second screen is nearer", {Left, Right}, {3300, 500}, {3200 - 462, 500}},
      {"onto the second screen's area beside its panel", {Left, Right}, {2000, -100}, {2000, 30}},
      {"no screen at all", {}, {-3000, 5000}, {-3000, 5000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReachablePosition(QRect(c.stored, QSize(462, 233)), c.screens), c.placed) << c.what;
  }
}

TEST(ReachablePosition, AWindowLargerThanTheScreenKeepsItsTopLeftOnIt) {
  // Aligning the far edges would give (400 - 462, 200 - 233) = (-62, -33), hiding the title bar,
  // so the top-left corner takes precedence.
  const ScreenArea small{{0, 0, 400, 200}, {0, 0, 400, 200}};
  EXPECT_EQ(ReachablePosition(QRect(QPoint(900, 900), QSize(462, 233)), {small}), QPoint(0, 0));
}

}  // namespace
}  // namespace qorvinta
