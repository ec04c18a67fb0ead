#include "TrMiniFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>

namespace minifft
{
namespace
{
struct FftwFree
{
    void operator() (void* p) const noexcept { fftw_free (p); }
};

template <typename T>
using FftwArray = std::unique_ptr<T[], FftwFree>;

template <typename T>
FftwArray<T> allocate (int n)
{
    return FftwArray<T> (static_cast<T*> (fftw_malloc (sizeof (T) * static_cast<size_t> (n))));
}

// FFTW's planner is not thread-safe (the measurement and live threads both transform), while
// executing a plan on new arrays is. Plans are made once per size and kept until exit; they take
// arrays of any alignment, so that transforms read and write the callers' vectors directly
// instead of copies (buffers of megabytes, a probe's worth of page faults each).
struct Plans
{
    fftw_plan forward = nullptr;  // real -> half spectrum
    fftw_plan backward = nullptr; // half spectrum -> real
};

class PlanCache
{
public:
    ~PlanCache()
    {
        for (auto& [n, plans] : cache)
        {
            fftw_destroy_plan (plans.forward);
            fftw_destroy_plan (plans.backward);
        }
        fftw_cleanup();
    }

    Plans plansFor (int n)
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto& plans = cache[n];

        if (plans.forward == nullptr)
        {
            auto real = allocate<double> (n);
            auto spectrum = allocate<fftw_complex> (n / 2 + 1);
            plans.forward = fftw_plan_dft_r2c_1d (n, real.get(), spectrum.get(), FFTW_ESTIMATE | FFTW_UNALIGNED);
            plans.backward = fftw_plan_dft_c2r_1d (n, spectrum.get(), real.get(), FFTW_ESTIMATE | FFTW_UNALIGNED);
        }

        return plans;
    }

private:
    std::mutex lock;
    std::map<int, Plans> cache;
};

Plans plansFor (int n)
{
    static PlanCache cache;
    return cache.plansFor (n);
}

fftw_complex* asFftw (std::complex<double>* bins)
{
    // std::complex<double> is laid out as double[2], as fftw_complex is.
    return reinterpret_cast<fftw_complex*> (bins);
}
}

std::vector<std::complex<double>> realSpectrum (const std::vector<double>& x, int n)
{
    std::vector<std::complex<double>> out (static_cast<size_t> (n / 2 + 1));
    // An out-of-place forward transform leaves its input as it was: x is read where it stands
    // when it has the transform's length.
    if (x.size() == static_cast<size_t> (n))
    {
        fftw_execute_dft_r2c (plansFor (n).forward, const_cast<double*> (x.data()), asFftw (out.data()));
        return out;
    }

    const auto used = std::min (x.size(), static_cast<size_t> (n));
    std::vector<double> padded (x.begin(), x.begin() + static_cast<std::ptrdiff_t> (used));
    padded.resize (static_cast<size_t> (n), 0.0);
    fftw_execute_dft_r2c (plansFor (n).forward, padded.data(), asFftw (out.data()));
    return out;
}

std::vector<double> magnitudeReal (const std::vector<double>& x)
{
    const auto spectrum = realSpectrum (x, static_cast<int> (x.size()));
    std::vector<double> magnitudes (spectrum.size());
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::sqrt (spectrum[k].real() * spectrum[k].real() + spectrum[k].imag() * spectrum[k].imag());

    return magnitudes;
}

std::vector<double> inverseRealSpectrum (const std::vector<std::complex<double>>& half, int n)
{
    // The inverse transform overwrites its input.
    std::vector<std::complex<double>> in (half.begin(), half.begin() + n / 2 + 1);
    std::vector<double> x (static_cast<size_t> (n));
    fftw_execute_dft_c2r (plansFor (n).backward, asFftw (in.data()), x.data());

    for (auto& v : x)
        v /= n;

    return x;
}

std::vector<double> crossCorrelation (const std::vector<double>& a, const std::vector<double>& b, int n)
{
    auto product = realSpectrum (a, n);
    const auto spectrumB = realSpectrum (b, n);
    for (size_t k = 0; k < product.size(); ++k)
        product[k] = std::conj (product[k]) * spectrumB[k];

    std::vector<double> out (static_cast<size_t> (n));
    fftw_execute_dft_c2r (plansFor (n).backward, asFftw (product.data()), out.data());
    return out;
}
}
