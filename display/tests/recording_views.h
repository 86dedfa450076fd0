// Test stand-ins for the video views: every call the display manager makes
// is recorded as a line, and FindTile answers from a table the test fills.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace views_record {

// "LayoutTiles 0", "DrawFrame 352x288 zoom 0,0,352,288 b0 f1", ...
extern std::vector<std::string> calls;
// camera -> tile answered by FindTile (absent: -1).
extern std::map<int, int> tiles;
extern bool createFails;

void reset();
bool called(const std::string& prefix);
int count(const std::string& prefix);

}  // namespace views_record
