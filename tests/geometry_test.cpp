// Tests of Vector2D and AngleDeg.

#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using vesk::AngleDeg;
using vesk::Vector2D;

namespace {

// Checks angle folding, arcs, error ranges and plane vectors against values worked out by hand.
// Most of the angle checks are tables: a loop runs the call on a row and streams the inputs into
// the failure text, so a broken row names itself. Expected sines and cosines come from cosd and
// sind, which take degrees as the library does. The tests share no state, so they can run in any
// order.
constexpr double INF = std::numeric_limits< double >::infinity();
constexpr double NaN = std::numeric_limits< double >::quiet_NaN();

double
cosd( const double d )
{
    // The library's own factor is used so that expected values go through the same rounding as the
    // tested code.
    return std::cos( d * AngleDeg::DEG2RAD );
}
double
sind( const double d )
{
    return std::sin( d * AngleDeg::DEG2RAD );
}

} // namespace

// Both 180 and -180 are kept although they are the same direction, so the range is closed at both
// ends. Going one past an end wraps: 181 - 360 = -179.
TEST( AngleDegTest, NormaliseKeepsBothEndsAndTerminatesOnAnyValue )
{
    const struct {
        double in;
        double out;
    } cases[] = {
        { 0.0, 0.0 },
        { 180.0, 180.0 },
        { -180.0, -180.0 },
        { 181.0, -179.0 },
        { -181.0, 179.0 },
        { 720.0, 0.0 },
        { 540.0, 180.0 },
        { -540.0, -180.0 },
        { 359.5, -0.5 },
        { 360.0 * 10000 + 30.0, 30.0 }, // reduced before folding
        { -360.0 * 10000 - 30.0, -30.0 },
        { 360.0 * 10001 - 180.0, 180.0 },
        // non-finite values have no direction: 0
        { INF, 0.0 },
        { -INF, 0.0 },
        { NaN, 0.0 },
    };
    for ( const auto & c : cases )
    {
        // The static function and the constructor are checked on the same rows, since an angle can
        // enter through either.
        EXPECT_DOUBLE_EQ( AngleDeg::normalize( c.in ), c.out ) << c.in;
        EXPECT_DOUBLE_EQ( AngleDeg( c.in ).degree(), c.out ) << c.in;
    }

    // values where adding 360 changes nothing still end inside the range
    for ( const double huge : { 1e300, -1e300, std::numeric_limits< double >::max(), 1e17 } )
    {
        // The exact direction is left open here. A NaN result would fail as well, because both
        // comparisons with it are false.
        const double d = AngleDeg::normalize( huge );
        EXPECT_TRUE( -180.0 <= d && d <= 180.0 ) << huge << " -> " << d;
    }
}

TEST( AngleDegTest, ArithmeticIsNormalised )
{
    EXPECT_DOUBLE_EQ( ( AngleDeg( 170.0 ) + 20.0 ).degree(), -170.0 );
    EXPECT_DOUBLE_EQ( ( AngleDeg( -170.0 ) - 20.0 ).degree(), 170.0 );
    EXPECT_DOUBLE_EQ( ( AngleDeg( 90.0 ) + AngleDeg( 90.0 ) ).degree(), 180.0 );
    // The sum above ends at 180 and this difference at -180; neither end is turned into the other.
    EXPECT_DOUBLE_EQ( ( AngleDeg( -90.0 ) - AngleDeg( 90.0 ) ).degree(), -180.0 );
    EXPECT_DOUBLE_EQ( ( 200.0 - AngleDeg( 10.0 ) ).degree(), -170.0 );

    AngleDeg a( 100.0 );
    // Compound operators work on the folded value: 100 + 100 = 200 is stored as -160, then -160 -
    // 40 = -200 is stored as 160.
    a += 100.0;
    EXPECT_DOUBLE_EQ( a.degree(), -160.0 );
    a -= AngleDeg( 40.0 );
    EXPECT_DOUBLE_EQ( a.degree(), 160.0 );
}

// The arc runs from left to right in increasing degrees with both ends included, so swapping the
// ends selects the rest of the circle. Equal ends accept just that one direction.
TEST( AngleDegTest, IsWithin )
{
    const struct {
        double left, right, self;
        bool expected;
    } cases[] = {
        { 30, 30, 30, true },      { 30, 30, 31, false },   { 30, 30, 29, false },
        { 10, 50, 10, true },      { 10, 50, 30, true },    { 10, 50, 50, true },
        { 10, 50, 60, false },     { 10, 50, -170, false }, { 170, -170, 180, true }, // short arc across 180
        { 170, -170, -175, true }, { 170, -170, 0, false }, { 50, 10, 180, true }, // long arc from 50 through 180 to 10
        { 50, 10, 30, false },     { 0, 180, 90, true },                           // exactly half the circle
        { 0, 180, -90, false },
    };
    for ( const auto & c : cases )
    {
        EXPECT_EQ( AngleDeg( c.self ).isWithin( c.left, c.right ), c.expected )
            << c.self << " in [" << c.left << ", " << c.right << "]";
    }
}

// The result is left plus half of the increasing arc. From 50 to 10 that arc is 320 long, so 50 +
// 160 = 210, which folds to -150.
TEST( AngleDegTest, Bisect )
{
    const struct {
        double left, right, expected;
    } cases[] = {
        { 10, 50, 30 },     { 50, 10, -150 },                 // the long arc
        { 30, 30, -150 },                                     // a zero arc: the opposite direction
        { 170, -170, 180 }, { -170, 170, 0 }, { -90, 90, 0 }, // half circle: increasing degrees from -90 pass 0
        { 90, -90, 180 },                                     // ... and from 90 they pass 180
    };
    for ( const auto & c : cases )
    {
        EXPECT_DOUBLE_EQ( AngleDeg::bisect( c.left, c.right ).degree(), c.expected ) << c.left << ", " << c.right;
    }

    // the bisector lies on the arc, and so does every direction isWithin
    // accepts on the way there (arcs of zero or full length excluded)
    for ( int l = -180; l <= 180; l += 15 )
    {
        for ( int r = -180; r <= 180; r += 15 )
        {
            // Equal directions are skipped, including the pair -180 and 180, whose difference is
            // 360. For them bisect gives the opposite direction, which isWithin rejects.
            if ( ( r - l ) % 360 == 0 ) continue;
            const AngleDeg mid = AngleDeg::bisect( l, r );
            EXPECT_TRUE( mid.isWithin( l, r ) ) << l << ", " << r << " -> " << mid.degree();
        }
    }
}

// The extremes over angle - err to angle + err lie at the ends of the range unless it contains a
// peak, where the value is exactly 1 or -1.
TEST( AngleDegTest, CosSinMinMax )
{
    const struct {
        bool use_cos;
        double angle, err, min, max;
    } cases[] = {
        { true, 170, 20, -1.0, cosd( 150 ) }, // 150..190 contains 180
        { true, 0, 30, cosd( 30 ), 1.0 },
        { true, -170, 20, -1.0, cosd( -150 ) }, // -190..-150 contains -180
        { true, 60, 0, cosd( 60 ), cosd( 60 ) },
        { false, 30, 0, sind( 30 ), sind( 30 ) },
        { false, 80, 20, sind( 60 ), 1.0 },
        { false, -170, 20, sind( -150 ), sind( -190 ) },
        { false, -175, 100, -1.0, 1.0 }, // crosses -270 and -90
        { false, 170, 110, -1.0, 1.0 },  // crosses 90 and 270
        { false, 0, 180, -1.0, 1.0 },
    };
    for ( const auto & c : cases )
    {
        // No sine or cosine can be 99, so an output that was never written fails the comparison.
        double mn = 99.0, mx = 99.0;
        if ( c.use_cos )
            AngleDeg( c.angle ).cosMinMax( c.err, &mn, &mx );
        else
            AngleDeg( c.angle ).sinMinMax( c.err, &mn, &mx );
        EXPECT_DOUBLE_EQ( mn, c.min ) << ( c.use_cos ? "cos " : "sin " ) << c.angle << " +- " << c.err;
        EXPECT_DOUBLE_EQ( mx, c.max ) << ( c.use_cos ? "cos " : "sin " ) << c.angle << " +- " << c.err;
    }
}

// An error range below 0, above 180 or NaN gives one message and the widest answer, -1 to 1. The
// limit 180 itself is accepted, as the last row of the test before shows.
TEST( AngleDegTest, MinMaxRejectsBadErrorRange )
{
    const struct {
        double err;
        const char * text;
    } cases[] = {
        { -1.0, "-1" },
        { 181.0, "181" },
        { NaN, "nan" },
    };
    for ( const auto & c : cases )
    {
        double mn = 0.0, mx = 0.0;
        testing::internal::CaptureStderr();
        AngleDeg( 30.0 ).cosMinMax( c.err, &mn, &mx );
        EXPECT_EQ( testing::internal::GetCapturedStderr(),
                   std::string( "AngleDeg::cosMinMax() invalid error range. " ) + c.text + "\n" );
        EXPECT_EQ( mn, -1.0 );
        EXPECT_EQ( mx, 1.0 );

        // Without this reset the -1 and 1 left by the cosine call would satisfy the sine checks.
        mn = mx = 0.0;
        testing::internal::CaptureStderr();
        AngleDeg( 30.0 ).sinMinMax( c.err, &mn, &mx );
        EXPECT_EQ( testing::internal::GetCapturedStderr(),
                   std::string( "AngleDeg::sinMinMax() invalid error range. " ) + c.text + "\n" );
        EXPECT_EQ( mn, -1.0 );
        EXPECT_EQ( mx, 1.0 );
    }
}

TEST( Vector2DTest, ErrorValueAndValidity )
{
    std::uint64_t bits = 0;
    // Copying the bytes compares the exact bit pattern without reading a double through an integer
    // pointer.
    std::memcpy( &bits, &Vector2D::ERROR_VALUE, sizeof( bits ) );
    EXPECT_EQ( bits, 0x7fefffffffffffffULL );

    EXPECT_FALSE( Vector2D::INVALIDATED.isValid() );
    EXPECT_EQ( Vector2D::INVALIDATED.x, Vector2D::ERROR_VALUE );
    EXPECT_EQ( Vector2D::INVALIDATED.y, Vector2D::ERROR_VALUE );
    EXPECT_FALSE( Vector2D( 1.5, Vector2D::ERROR_VALUE ).isValid() );
    EXPECT_FALSE( Vector2D( Vector2D::ERROR_VALUE, 0.0 ).isValid() );
    EXPECT_TRUE( Vector2D().isValid() );
    // One component equal to ERROR_VALUE is enough to invalidate a vector, but its negative is an
    // ordinary number.
    EXPECT_TRUE( Vector2D( -Vector2D::ERROR_VALUE, 1.0 ).isValid() );
}

TEST( Vector2DTest, Direction )
{
    const struct {
        double x, y, deg;
    } cases[] = {
        { 0, 0, 0 },  { 0, 5, 90 },   { -1, 0, 180 }, // not -180
        { 1, 1, 45 }, { 0, -3, -90 }, { -2, -2, -135 },
    };
    for ( const auto & c : cases )
    {
        EXPECT_DOUBLE_EQ( Vector2D( c.x, c.y ).direction().degree(), c.deg ) << c.x << ", " << c.y;
    }
}

TEST( Vector2DTest, PolarRotateAndMetrics )
{
    const Vector2D p = Vector2D::fromPolar( 20.0, 90.0 );
    // The cosine of 90 degrees is not exactly 0 in floating point, so x needs an absolute
    // tolerance; a relative comparison with 0 would fail.
    EXPECT_NEAR( p.x, 0.0, 1e-12 );
    EXPECT_DOUBLE_EQ( p.y, 20.0 );
    const Vector2D q = Vector2D::fromPolar( 2.0, AngleDeg( -120.0 ) );
    EXPECT_DOUBLE_EQ( q.x, 2.0 * cosd( -120.0 ) );
    EXPECT_DOUBLE_EQ( q.y, 2.0 * sind( -120.0 ) );

    Vector2D r( 3.0, 0.0 );
    // rotate changes the vector in place, while rotatedVector below returns a new one.
    r.rotate( 90.0 );
    EXPECT_NEAR( r.x, 0.0, 1e-12 );
    EXPECT_DOUBLE_EQ( r.y, 3.0 );
    const Vector2D s = Vector2D( 0.0, 2.0 ).rotatedVector( 135.0 ); // 90 + 135 wraps to -135
    EXPECT_DOUBLE_EQ( s.direction().degree(), -135.0 );
    EXPECT_DOUBLE_EQ( s.length(), 2.0 );
    EXPECT_EQ( Vector2D().rotatedVector( 45.0 ), Vector2D( 0.0, 0.0 ) );

    // The difference is (3, 4), which makes the length 5 and the squared length 25 exact.
    const Vector2D a( 1.0, 2.0 ), b( 4.0, 6.0 );
    EXPECT_DOUBLE_EQ( a.distance( b ), 5.0 );
    EXPECT_DOUBLE_EQ( a.squaredDistance( b ), 25.0 );
    EXPECT_DOUBLE_EQ( ( b - a ).length(), 5.0 );
    EXPECT_DOUBLE_EQ( ( b - a ).squaredLength(), 25.0 );
    EXPECT_EQ( a + b, Vector2D( 5.0, 8.0 ) );
    EXPECT_EQ( a * 3.0, Vector2D( 3.0, 6.0 ) );
    EXPECT_EQ( 0.5 * b, Vector2D( 2.0, 3.0 ) );
}
