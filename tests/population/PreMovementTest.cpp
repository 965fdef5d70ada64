/*
 * Feeds small <pre_movement> elements, parsed from strings, to PreMovement::Draw and checks the
 * times that come back. Draws does the common work: it parses the element, seeds a fresh
 * RandomSource and collects n draws, so a result depends only on element, count and seed. The
 * tests look at range and mean, at repeatability, and at the message with which a malformed
 * element ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <tinyxml2.h>

#include "base/RandomSource.h"
#include "common/ExpectFatal.h"
#include "population/PreMovement.h"

namespace {

// Draws n times from the element's distribution with the seed.
std::vector<double> Draws(const std::string& element, int n, unsigned seed = 7)
{
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(element.c_str()), tinyxml2::XML_SUCCESS);
    // One generator serves all n draws and is seeded once; seeding inside the loop would return
    // the same first draw n times.
    RandomSource random;
    random.Seed(seed);
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(PreMovement::Draw(doc.RootElement(), "<pre_movement>", random));
    return out;
}

TEST(PreMovement, EveryDistributionStaysInItsRangeWithTheRightMean)
{
    const struct {
        const char* element;
        double low, high; // the range every draw lies in (s)
        double mean;      // expected mean (s), within tolerance
        double tolerance;
    } cases[] = {
        {R"(<pre_movement distribution="constant" value="12.5"/>)", 12.5, 12.5, 12.5, 0.0},
        {R"(<pre_movement distribution="uniform" min="10" max="30"/>)", 10, 30, 20, 0.6},
        // N(20, 5) cut at 10 and 30 (two sigma): symmetric, the mean stays 20
        {R"(<pre_movement distribution="normal" mean="20" sigma="5" min="10" max="30"/>)", 10, 30, 20, 0.4},
        // the lower half cut off: N(20, 5) within 20..40 has the mean 20 + 5 phi(0) / 0.5 = 23.99
        {R"(<pre_movement distribution="normal" mean="20" sigma="5" min="20" max="40"/>)", 20, 40, 23.99, 0.4},
        // log-normal with mu ln 20, sigma 0.3: median 20, mean 20 * exp(0.045) = 20.92 (the cut at 5..100
        // removes almost nothing)
        {R"(<pre_movement distribution="lognormal" mu="2.995732" sigma="0.3" min="5" max="100"/>)", 5, 100, 20.92,
         0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The mean of 2000 draws scatters by the spread over sqrt(2000): for the uniform case 5.77
        // / 44.7 = 0.13 s, well inside its tolerance of 0.6.
        const std::vector<double> t = Draws(c.element, 2000);
        double sum = 0;
        for (const double v : t) {
            EXPECT_GE(v, c.low);
            EXPECT_LE(v, c.high);
            sum += v;
        }
        // The constant case can demand tolerance 0 because 12.5 and its sums are exact in binary:
        // 25000 / 2000 = 12.5.
        EXPECT_NEAR(sum / t.size(), c.mean, c.tolerance);
    }
}

TEST(PreMovement, TheSameSeedGivesTheSameTimes)
{
    const std::string e = R"(<pre_movement distribution="normal" mean="20" sigma="5" min="10" max="30"/>)";
    EXPECT_EQ(Draws(e, 50, 3), Draws(e, 50, 3));
    // Whole sequences are compared, so a single coinciding draw would not fail this.
    EXPECT_NE(Draws(e, 50, 3), Draws(e, 50, 4));
}

TEST(PreMovement, AMalformedElementIsRefusedWithItsReason)
{
    const struct {
        const char* element;
        const char* message;
    } cases[] = {
        {R"(<pre_movement min="1" max="2"/>)", "missing attribute 'distribution'"},
        {R"(<pre_movement distribution="weibull" min="1" max="2"/>)", "unknown distribution 'weibull'"},
        {R"(<pre_movement distribution="uniform" min="5"/>)", "missing attribute 'max'"},
        {R"(<pre_movement distribution="uniform" min="5" max="2"/>)", "min \\(5 s\\) is above max \\(2 s\\)"},
        {R"(<pre_movement distribution="constant" value="-1"/>)", "the pre-movement value <-1>"},
        {R"(<pre_movement distribution="normal" mean="5" min="1" max="9"/>)", "missing attribute 'sigma'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The message is matched as a pattern, hence the escaped parentheses in the table.
        EXPECT_FATAL(Draws(c.element, 1), c.message);
    }
}

} // namespace
