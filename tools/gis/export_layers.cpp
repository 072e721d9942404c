/*
 * Groups the records of the two files and builds one OGR geometry for each group. GatherFeatures
 * first pairs search records with equal map records, which settles each record's source, then
 * files pointers to them under a key of code, kind, mark and source. Each group goes to Areas,
 * Lines or Sites by its kind. These builders need at least one member, which a group has from the
 * moment it is made, and they set multi when the result has several parts.
 */
#include "gis/export_layers.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace korvep::gis {
namespace {

using GroupKey = std::tuple<std::int32_t, std::int32_t, int, std::int32_t, int>;

// Even-odd over the outline's points, longitude x.
bool Inside(const FeatureRead& outline, double lon, double lat) {
  // Counts the edges that a ray towards greater longitudes crosses; an odd count means inside.
  // Comparing with > on both ends counts a vertex at the ray's latitude once for an edge passing
  // through it, and skips level edges, so the division below is never by zero.
  bool inside = false;
  const std::vector<float>& ys = outline.latitudes;
  const std::vector<float>& xs = outline.longitudes;
  for (std::size_t i = 0, n = ys.size(), j = n - 1; i < n; j = i++) {
    if ((ys[i] > lat) != (ys[j] > lat)) {
      const double x = xs[j] + (lat - ys[j]) * (xs[i] - xs[j]) / (ys[i] - ys[j]);
      if (lon < x) inside = !inside;
    }
  }
  return inside;
}

struct Box {
  float lonMin, lonMax, latMin, latMax;
  // A cheap test ahead of Inside. The limits are included, so a point on the edge still goes on to
  // the full test.
  bool Holds(float lon, float lat) const {
    return lon >= lonMin && lon <= lonMax && lat >= latMin && lat <= latMax;
  }
};

Box BoxOf(const FeatureRead& outline) {
  // The outline must have at least one point, as the iterators are dereferenced below.
  const auto [latMin, latMax] =
      std::minmax_element(outline.latitudes.begin(), outline.latitudes.end());
  const auto [lonMin, lonMax] =
      std::minmax_element(outline.longitudes.begin(), outline.longitudes.end());
  return {*lonMin, *lonMax, *latMin, *latMax};
}

// The ring gets one point more than the outline, a copy of the first, because OGR rings are stored
// closed. The caller owns the result and hands it on through addRingDirectly.
OGRLinearRing* RingOf(const FeatureRead& outline) {
  auto* ring = new OGRLinearRing;
  const std::size_t count = outline.latitudes.size();
  ring->setNumPoints(static_cast<int>(count + 1), FALSE);
  for (std::size_t i = 0; i <= count; ++i) {
    const std::size_t at = i == count ? 0 : i;
    ring->setPoint(static_cast<int>(i), outline.longitudes[at], outline.latitudes[at]);
  }
  return ring;
}

// Which outline holds which: each outline's depth (how many of the others hold its first
// point) and its parent, the holder one level up.
std::unique_ptr<OGRGeometry> Areas(const std::vector<const FeatureRead*>& outlines, bool& multi) {
  const std::size_t n = outlines.size();
  std::vector<Box> boxes(n);
  for (std::size_t i = 0; i < n; ++i) boxes[i] = BoxOf(*outlines[i]);
  std::vector<std::vector<std::size_t>> holders(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The first point alone decides for the whole outline, which holds as long as outlines do not
    // cross.
    const float lon = outlines[i]->longitudes[0], lat = outlines[i]->latitudes[0];
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i && boxes[j].Holds(lon, lat) && Inside(*outlines[j], lon, lat)) {
        holders[i].push_back(j);
      }
    }
  }
  std::vector<OGRPolygon*> polygons;
  std::vector<std::size_t> polygonOf(n, n);
  // Shells first, in file order, then each hole into the polygon of its parent.
  for (std::size_t i = 0; i < n; ++i) {
    // An even depth is a shell. Land with a lake that has an island gives depths 0, 1 and 2: the
    // land and the island become polygons of their own, the lake a hole in the land.
    if (holders[i].size() % 2 != 0) continue;
    polygonOf[i] = polygons.size();
    polygons.push_back(new OGRPolygon);
    polygons.back()->addRingDirectly(RingOf(*outlines[i]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (holders[i].size() % 2 == 0) continue;
    std::size_t parent = n;
    for (std::size_t j : holders[i]) {
      // Of the holders, the one just around the outline has a depth one less. For a hole that
      // depth is even, so the parent already got its polygon in the pass above.
      if (holders[j].size() + 1 == holders[i].size()) parent = j;
    }
    if (parent == n || polygonOf[parent] == n) {
      // Outlines that cross each other: the hole is a shell of its own.
      polygonOf[i] = polygons.size();
      polygons.push_back(new OGRPolygon);
      polygons.back()->addRingDirectly(RingOf(*outlines[i]));
      continue;
    }
    polygons[polygonOf[parent]]->addRingDirectly(RingOf(*outlines[i]));
  }
  multi = polygons.size() > 1;
  // Never empty here: an outline either starts a polygon or joins one that exists. The raw
  // pointers pass to the unique_ptr or, below, to the collection, which then frees them.
  if (!multi) return std::unique_ptr<OGRGeometry>(polygons.front());
  auto collection = std::make_unique<OGRMultiPolygon>();
  for (OGRPolygon* polygon : polygons) collection->addGeometryDirectly(polygon);
  return collection;
}

std::unique_ptr<OGRGeometry> Lines(const std::vector<const FeatureRead*>& lines, bool& multi) {
  std::vector<OGRLineString*> parts;
  for (const FeatureRead* line : lines) {
    auto* part = new OGRLineString;
    part->setNumPoints(static_cast<int>(line->latitudes.size()), FALSE);
    for (std::size_t i = 0; i < line->latitudes.size(); ++i) {
      part->setPoint(static_cast<int>(i), line->longitudes[i], line->latitudes[i]);
    }
    parts.push_back(part);
  }
  multi = parts.size() > 1;
  if (!multi) return std::unique_ptr<OGRGeometry>(parts.front());
  auto collection = std::make_unique<OGRMultiLineString>();
  for (OGRLineString* part : parts) collection->addGeometryDirectly(part);
  return collection;
}

std::unique_ptr<OGRGeometry> Sites(const std::vector<const FeatureRead*>& sites, bool& multi) {
  multi = sites.size() > 1;
  if (!multi) {
    return std::make_unique<OGRPoint>(sites.front()->longitudes[0], sites.front()->latitudes[0]);
  }
  auto collection = std::make_unique<OGRMultiPoint>();
  for (const FeatureRead* site : sites) {
    collection->addGeometryDirectly(new OGRPoint(site->longitudes[0], site->latitudes[0]));
  }
  return collection;
}

// Coordinates are compared exactly and in order, so the same ring begun at another vertex counts
// as different.
bool SamePoints(const FeatureRead& a, const FeatureRead& b) {
  return a.firstNumber == b.firstNumber && a.secondNumber == b.secondNumber &&
         a.markFlag == b.markFlag && a.latitudes == b.latitudes && a.longitudes == b.longitudes;
}

}  // namespace

std::vector<GatheredFeature> GatherFeatures(const std::vector<FeatureRead>& map,
                                            const std::vector<FeatureRead>& search) {
  // A search feature is in both files when the map file has one like it not yet matched; the
  // map's features are looked up by code.
  std::multimap<std::pair<std::int32_t, std::int32_t>, std::size_t> mapByCode;
  for (std::size_t i = 0; i < map.size(); ++i) {
    mapByCode.emplace(std::pair{map[i].firstNumber, map[i].secondNumber}, i);
  }
  enum { kMap, kSearch, kBoth };
  // The map's order of keys gives the result its order: by code, then kind, mark and source. The
  // pointers refer to the caller's vectors, which stay unchanged throughout.
  std::map<GroupKey, std::vector<const FeatureRead*>> groups;
  const auto add = [&](const FeatureRead& feature, int source) {
    const Kind kind = KindOf(feature.firstNumber, feature.latitudes.size());
    groups[{feature.firstNumber, feature.secondNumber, static_cast<int>(kind), feature.markFlag,
            source}]
        .push_back(&feature);
  };
  // A map record is matched once at most. With two equal search records and one such map record,
  // the first search record becomes "both" and the second stays "search".
  std::vector<bool> matched(map.size(), false);
  for (const FeatureRead& feature : search) {
    int source = kSearch;
    auto [first, last] = mapByCode.equal_range({feature.firstNumber, feature.secondNumber});
    for (auto at = first; at != last; ++at) {
      if (!matched[at->second] && SamePoints(map[at->second], feature)) {
        matched[at->second] = true;
        source = kBoth;
        break;
      }
    }
    add(feature, source);
  }
  // Runs after the search records, since only then is it known which map records found no partner.
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (!matched[i]) add(map[i], kMap);
  }

  std::vector<GatheredFeature> gathered;
  for (const auto& [key, members] : groups) {
    GatheredFeature feature;
    feature.firstNumber = std::get<0>(key);
    feature.secondNumber = std::get<1>(key);
    feature.kind = static_cast<Kind>(std::get<2>(key));
    feature.markFlag = std::get<3>(key);
    const int source = std::get<4>(key);
    feature.source = source == kMap ? "map" : source == kSearch ? "search" : "both";
    feature.geometry = feature.kind == Kind::kArea   ? Areas(members, feature.multi)
                       : feature.kind == Kind::kLine ? Lines(members, feature.multi)
                                                     : Sites(members, feature.multi);
    gathered.push_back(std::move(feature));
  }
  return gathered;
}

}  // namespace korvep::gis
