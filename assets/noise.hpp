// Smooth value noise and its fractal sum, from a seed: the grain of stone,
// sky, glass swirls and terrain. Deterministic; tiles when asked.
#pragma once

#include <cmath>
#include <cstdint>

namespace assets {

class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed_(seed) {}

    // In [0, 1]; with period > 0 the lattice wraps every `period` units.
    double at(double x, double y, int period = 0) const {
        const double fx = std::floor(x), fy = std::floor(y);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const double a = lattice(ix, iy, period), b = lattice(ix + 1, iy, period);
        const double c = lattice(ix, iy + 1, period), d = lattice(ix + 1, iy + 1, period);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    }

    // Octaves of at(), each twice as fine and `gain` as strong; in [0, 1].
    double fractal(double x, double y, int octaves, double gain = 0.5, int period = 0) const {
        double sum = 0, amplitude = 1, total = 0;
        for (int i = 0; i < octaves; ++i) {
            sum += at(x, y, period) * amplitude;
            total += amplitude;
            amplitude *= gain;
            x *= 2;
            y *= 2;
            period *= 2;
        }
        return sum / total;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int x, int y, int period) const {
        if (period > 0) {
            x = ((x % period) + period) % period;
            y = ((y % period) + period) % period;
        }
        std::uint32_t h = seed_ ^ (static_cast<std::uint32_t>(x) * 0x27D4EB2Du) ^ (static_cast<std::uint32_t>(y) * 0x165667B1u);
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
    }

    std::uint32_t seed_;
};

}  // namespace assets
