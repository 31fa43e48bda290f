// SPDX-License-Identifier: MIT
// The exported terrain read back from its Wavefront text, for checks of where objects stand
// that are independent of the generators: the triangles under a point, and their normals.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::testing {

using Vector3 = std::array<double, 3>;  // (x, altitude, y), as the records' loc

class TerrainReadBack {
  public:
    explicit TerrainReadBack(const std::string& objText) {
        std::istringstream in(objText);
        std::string line;
        std::vector<Vector3> points;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "v") {
                Vector3 p{};
                words >> p[0] >> p[1] >> p[2];
                points.push_back(p);
            } else if (kind == "f") {
                std::array<Vector3, 3> t{};
                for (Vector3& corner : t) {
                    std::string ref;
                    words >> ref;
                    corner = points[std::stoul(ref.substr(0, ref.find('/'))) - 1];
                }
                mTriangles.push_back(t);
            }
        }
        for (const auto& t : mTriangles)
            for (const Vector3& p : t) {
                mMinX = std::min(mMinX, p[0]);
                mMaxX = std::max(mMaxX, p[0]);
                mMinY = std::min(mMinY, p[2]);
                mMaxY = std::max(mMaxY, p[2]);
            }
        mBucket = std::max(mMaxX - mMinX, mMaxY - mMinY) / 256;
        mBuckets.resize(257 * 257);
        for (std::size_t k = 0; k < mTriangles.size(); ++k) {
            const auto& t = mTriangles[k];
            const auto [x0, x1] = std::minmax({t[0][0], t[1][0], t[2][0]});
            const auto [y0, y1] = std::minmax({t[0][2], t[1][2], t[2][2]});
            for (int c = bucket(x0, mMinX); c <= bucket(x1, mMinX); ++c)
                for (int r = bucket(y0, mMinY); r <= bucket(y1, mMinY); ++r)
                    mBuckets[static_cast<std::size_t>(c * 257 + r)].push_back(k);
        }
    }

    // The upward unit normals of the triangles whose ground-plane shadow holds (x, y), within
    // `slack` of their edges: one inside a triangle, two or more on an edge.
    std::vector<Vector3> normalsAt(double x, double y, double slack = 1e-5) const {
        std::vector<Vector3> normals;
        for (const std::size_t k :
             mBuckets[static_cast<std::size_t>(bucket(x, mMinX) * 257 + bucket(y, mMinY))]) {
            const auto& t = mTriangles[k];
            const double ax = t[0][0], ay = t[0][2];
            const double bx = t[1][0] - ax, by = t[1][2] - ay;
            const double cx = t[2][0] - ax, cy = t[2][2] - ay;
            const double d = bx * cy - by * cx;
            const double u = ((x - ax) * cy - (y - ay) * cx) / d;
            const double v = (bx * (y - ay) - by * (x - ax)) / d;
            const double scale = std::sqrt(std::abs(d));
            const double e = slack / scale;
            if (u < -e || v < -e || u + v > 1 + e) continue;
            const Vector3 p{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
            const Vector3 q{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
            Vector3 n{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                      p[0] * q[1] - p[1] * q[0]};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double sign = n[1] < 0 ? -1 : 1;
            for (double& c : n) c *= sign / length;
            normals.push_back(n);
        }
        return normals;
    }

    static double slopeOf(const Vector3& normal) {
        return std::acos(std::clamp(normal[1], -1.0, 1.0)) * 180 / 3.14159265358979323846;
    }

  private:
    int bucket(double v, double min) const {
        return std::clamp(static_cast<int>((v - min) / mBucket), 0, 256);
    }

    std::vector<std::array<Vector3, 3>> mTriangles;
    std::vector<std::vector<std::size_t>> mBuckets;
    double mMinX = INFINITY, mMaxX = -INFINITY, mMinY = INFINITY, mMaxY = -INFINITY;
    double mBucket = 1;
};

// The angle in degrees between two directions.
inline double degreesBetween(const Vector3& a, const Vector3& b) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)) * 180 / 3.14159265358979323846;
}

// The up axis (0, 1, 0) turned by the quaternion (x, y, z, w).
inline Vector3 upAxisOf(double x, double y, double z, double w) {
    return {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
}

// The Clark–Evans ratio of points over an area: their mean nearest-neighbour distance over
// the one a random scatter of as many gives, 1 for random, below for groups.
inline double clarkEvans(std::vector<std::pair<double, double>> points, double area) {
    std::sort(points.begin(), points.end());
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double best = INFINITY;
        for (std::size_t j = i + 1; j < points.size() && points[j].first - points[i].first < best;
             ++j)
            best = std::min(best, std::hypot(points[j].first - points[i].first,
                                             points[j].second - points[i].second));
        for (std::size_t j = i; j-- > 0 && points[i].first - points[j].first < best;)
            best = std::min(best, std::hypot(points[j].first - points[i].first,
                                             points[j].second - points[i].second));
        sum += best;
    }
    const double n = static_cast<double>(points.size());
    return (sum / n) / (0.5 * std::sqrt(area / n));
}

}  // namespace quillow::testing
