// Tests of the trainer commands: kinds, keywords and exact texts.

#include <vesk/trainer/trainer_command.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>

using namespace vesk;

namespace {

struct CommandCase {
    // Held through the base class so that one table can mix all kinds of command; the shared
    // pointer makes the rows copyable.
    std::shared_ptr< TrainerCommand > command;
    TrainerCommand::Type type;
    const char * name;
    // The full text expected from both str() and toStr(); it also names the row when a check
    // fails.
    const char * text;
};

// The command class C has to be named by the caller, while the argument types are deduced and
// forwarded, which lets a row pick the constructor it wants to test. The result is already a
// pointer to the base class.
template < typename C, typename... Args >
std::shared_ptr< TrainerCommand >
make( Args &&... args )
{
    return std::make_shared< C >( std::forward< Args >( args )... );
}

} // namespace

// One row for each way of building a command, checked for its kind, its keyword and its exact
// text. The overloads taking coordinates or a Vector2D, and a double or an AngleDeg, must lead to
// the same format.
TEST( TrainerCommandTest, KindKeywordAndText )
{
    const Vector2D pos( 20.0, -0.5 );
    // Optional parts are cut from the right. A ball move with an invalid velocity loses the 0 in
    // front of it as well, and a player move without an angle loses its velocity, because the
    // values are told apart by position alone.
    const CommandCase cases[] = {
        { make< TrainerInitCommand >( 9.4 ), TrainerCommand::INIT, "init", "(init (version 9.4))" },
        { make< TrainerInitCommand >( 15.0 ), TrainerCommand::INIT, "init", "(init (version 15))" },
        { make< TrainerCheckBallCommand >(), TrainerCommand::CHECK_BALL, "check_ball", "(check_ball)" },
        { make< TrainerLookCommand >(), TrainerCommand::LOOK, "look", "(look)" },
        { make< TrainerTeamNamesCommand >(), TrainerCommand::TEAM_NAMES, "team_names", "(team_names)" },
        { make< TrainerEarCommand >( true ), TrainerCommand::EAR, "ear", "(ear on)" },
        { make< TrainerEarCommand >( false ), TrainerCommand::EAR, "ear", "(ear off)" },
        { make< TrainerEyeCommand >( true ), TrainerCommand::EYE, "eye", "(eye on)" },
        { make< TrainerEyeCommand >( false ), TrainerCommand::EYE, "eye", "(eye off)" },
        { make< TrainerKickOffCommand >(), TrainerCommand::START, "start", "(start)" },
        { make< TrainerChangeModeCommand >( PM_PlayOn ), TrainerCommand::CHANGE_MODE, "change_mode",
          "(change_mode play_on)" },
        { make< TrainerChangeModeCommand >( PM_Illegal_Defense_Right ), TrainerCommand::CHANGE_MODE, "change_mode",
          "(change_mode illegal_defense_r)" },
        { make< TrainerRecoverCommand >(), TrainerCommand::RECOVER, "recover", "(recover)" },
        // every announced type: 18 on a current server
        { make< TrainerChangePlayerTypeCommand >( "alpha", 3, 8, 18 ), TrainerCommand::CHANGE_PLAYER_TYPE,
          "change_player_type", "(change_player_type alpha 3 8)" },
        { make< TrainerChangePlayerTypeCommand >( "alpha", 3, 17, 18 ), TrainerCommand::CHANGE_PLAYER_TYPE,
          "change_player_type", "(change_player_type alpha 3 17)" },
        // uniform numbers are not checked here; the server judges them
        { make< TrainerChangePlayerTypeCommand >( "alpha", 99, 0 ), TrainerCommand::CHANGE_PLAYER_TYPE,
          "change_player_type", "(change_player_type alpha 99 0)" },
        { make< TrainerSayCommand >( "move player" ), TrainerCommand::SAY, "say", "(say move player)" },
        { make< TrainerSayCommand >( "\"q\" (x)" ), TrainerCommand::SAY, "say", "(say \"q\" (x))" },
        { make< TrainerCompressionCommand >( 0 ), TrainerCommand::COMPRESSION, "compression", "(compression 0)" },
        { make< TrainerCompressionCommand >( 9 ), TrainerCommand::COMPRESSION, "compression", "(compression 9)" },
        { make< TrainerDoneCommand >(), TrainerCommand::DONE, "done", "(done)" },
        { make< TrainerByeCommand >(), TrainerCommand::BYE, "bye", "(bye)" },

        // ball: the velocity is written after a 0 when it is given
        { make< TrainerMoveBallCommand >( 0.0, 0.0 ), TrainerCommand::MOVE, "move", "(move (ball) 0 0)" },
        { make< TrainerMoveBallCommand >( Vector2D( 0.0, 0.0 ) ), TrainerCommand::MOVE, "move", "(move (ball) 0 0)" },
        { make< TrainerMoveBallCommand >( 0.0, 0.0, 0.0, 0.0 ), TrainerCommand::MOVE, "move",
          "(move (ball) 0 0 0 0 0)" },
        { make< TrainerMoveBallCommand >( Vector2D( 1.0, 2.0 ), Vector2D( -1.5, 2.25 ) ), TrainerCommand::MOVE, "move",
          "(move (ball) 1 2 0 -1.5 2.25)" },
        { make< TrainerMoveBallCommand >( Vector2D( 0.0, 0.0 ), Vector2D( 1.5, Vector2D::ERROR_VALUE ) ),
          TrainerCommand::MOVE, "move", "(move (ball) 0 0)" },
        { make< TrainerMoveBallCommand >( Vector2D( 0.0, 0.0 ), Vector2D::INVALIDATED ), TrainerCommand::MOVE, "move",
          "(move (ball) 0 0)" },
        // the number format of a fresh stream
        { make< TrainerMoveBallCommand >( 100.0, 0.1234567, 1234567.0, -0.0 ), TrainerCommand::MOVE, "move",
          "(move (ball) 100 0.123457 0 1.23457e+06 -0)" },

        // player: angle, then velocity only after an angle
        { make< TrainerMovePlayerCommand >( "alpha", 1, pos, AngleDeg( 180.0 ) ), TrainerCommand::MOVE, "move",
          "(move (player alpha 1) 20 -0.5 180)" },
        { make< TrainerMovePlayerCommand >( "alpha", 1, pos, AngleDeg( -180.0 ) ), TrainerCommand::MOVE, "move",
          "(move (player alpha 1) 20 -0.5 -180)" },
        { make< TrainerMovePlayerCommand >( "alpha", 1, pos ), TrainerCommand::MOVE, "move",
          "(move (player alpha 1) 20 -0.5)" },
        { make< TrainerMovePlayerCommand >( "alpha", 11, 20.0, -0.5 ), TrainerCommand::MOVE, "move",
          "(move (player alpha 11) 20 -0.5)" },
        { make< TrainerMovePlayerCommand >( "alpha", 2, 1.0, 2.0, 45.5 ), TrainerCommand::MOVE, "move",
          "(move (player alpha 2) 1 2 45.5)" },
        { make< TrainerMovePlayerCommand >( "alpha", 2, pos, 33.0 ), TrainerCommand::MOVE, "move",
          "(move (player alpha 2) 20 -0.5 33)" },
        // an angle given as a double is stored unchanged, not normalised
        { make< TrainerMovePlayerCommand >( "alpha", 2, pos, 400.0 ), TrainerCommand::MOVE, "move",
          "(move (player alpha 2) 20 -0.5 400)" },
        { make< TrainerMovePlayerCommand >( "alpha", 3, 1.0, 2.0, 90.0, 0.5, -0.25 ), TrainerCommand::MOVE, "move",
          "(move (player alpha 3) 1 2 90 0.5 -0.25)" },
        { make< TrainerMovePlayerCommand >( "alpha", 3, 1.0, 2.0, AngleDeg( 90.0 ), 0.5, -0.25 ), TrainerCommand::MOVE,
          "move", "(move (player alpha 3) 1 2 90 0.5 -0.25)" },
        { make< TrainerMovePlayerCommand >( "alpha", 3, pos, 90.0, 0.5, -0.25 ), TrainerCommand::MOVE, "move",
          "(move (player alpha 3) 20 -0.5 90 0.5 -0.25)" },
        { make< TrainerMovePlayerCommand >( "alpha", 3, pos, AngleDeg( 90.0 ), 0.5, -0.25 ), TrainerCommand::MOVE,
          "move", "(move (player alpha 3) 20 -0.5 90 0.5 -0.25)" },
        { make< TrainerMovePlayerCommand >( "alpha", 4, pos, -10.0, Vector2D( 0.0, 0.0 ) ), TrainerCommand::MOVE,
          "move", "(move (player alpha 4) 20 -0.5 -10 0 0)" },
        { make< TrainerMovePlayerCommand >( "alpha", 4, pos, AngleDeg( -10.0 ), Vector2D( 1.0, 1.0 ) ),
          TrainerCommand::MOVE, "move", "(move (player alpha 4) 20 -0.5 -10 1 1)" },
        // -360 means "no angle": the velocity is then not written either
        { make< TrainerMovePlayerCommand >( "alpha", 5, pos, -360.0, Vector2D( 1.0, 1.0 ) ), TrainerCommand::MOVE,
          "move", "(move (player alpha 5) 20 -0.5)" },
        { make< TrainerMovePlayerCommand >( "alpha", 5, pos, 0.0, Vector2D( Vector2D::ERROR_VALUE, 1.0 ) ),
          TrainerCommand::MOVE, "move", "(move (player alpha 5) 20 -0.5 0)" },
    };

    for ( const CommandCase & c : cases )
    {
        SCOPED_TRACE( c.text );
        // Started before the calls so that the last check can show that an accepted command prints
        // no error.
        testing::internal::CaptureStderr();
        EXPECT_EQ( c.command->type(), c.type );
        EXPECT_EQ( c.command->name(), c.name );
        EXPECT_EQ( c.command->str(), c.text );
        std::ostringstream os;
        // Compares addresses: toStr() must return the very stream it was given, so that calls can
        // be chained with <<.
        EXPECT_EQ( &c.command->toStr( os ), &os );
        EXPECT_EQ( os.str(), c.text );
        EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
    }
}

// A refused command must leave the stream untouched, not half written, and explain itself with one
// line. The refusal happens when the text is asked for; building the command with a bad value is
// allowed.
TEST( TrainerCommandTest, RefusedValuesGiveNoTextAndOneErrorLine )
{
    // The rows lie just outside the limits, such as uniform numbers 0 and 12 or type 18 of 18, and
    // some lie far outside. The smallest int is written as -2147483647 - 1, because the literal
    // 2147483648 does not fit an int before the minus is applied.
    const struct {
        std::shared_ptr< TrainerCommand > command;
        const char * error;
    } cases[] = {
        { make< TrainerMovePlayerCommand >( "alpha", 0, Vector2D( 1.0, 2.0 ), AngleDeg( 10.0 ) ),
          "TranierMovePlayerCommand: illegal uniform number\n" },
        { make< TrainerMovePlayerCommand >( "alpha", 12, Vector2D( 1.0, 2.0 ) ),
          "TranierMovePlayerCommand: illegal uniform number\n" },
        { make< TrainerMovePlayerCommand >( "alpha", -1, 1.0, 2.0, 3.0, 4.0, 5.0 ),
          "TranierMovePlayerCommand: illegal uniform number\n" },
        // ids outside the announced types (7 until the server says otherwise)
        { make< TrainerChangePlayerTypeCommand >( "alpha", 3, 7 ),
          "TranierChangePlayerTypeCommand: illegal type Id7\n" },
        { make< TrainerChangePlayerTypeCommand >( "alpha", 3, 18, 18 ),
          "TranierChangePlayerTypeCommand: illegal type Id18\n" },
        { make< TrainerChangePlayerTypeCommand >( "alpha", 3, HETERO_UNKNOWN, 18 ),
          "TranierChangePlayerTypeCommand: illegal type Id-1\n" },
        { make< TrainerChangePlayerTypeCommand >( "alpha", 3, -2147483647 - 1, 18 ),
          "TranierChangePlayerTypeCommand: illegal type Id-2147483648\n" },
        // no play mode of the server: refused rather than answered with
        // illegal_mode, and never read outside the table
        { make< TrainerChangeModeCommand >( PM_Null ), "TrainerChangeModeCommand: illegal play mode 0\n" },
        { make< TrainerChangeModeCommand >( PM_MAX ), "TrainerChangeModeCommand: illegal play mode 52\n" },
        { make< TrainerChangeModeCommand >( static_cast< PlayMode >( 55 ) ),
          "TrainerChangeModeCommand: illegal play mode 55\n" },
        { make< TrainerChangeModeCommand >( static_cast< PlayMode >( -1 ) ),
          "TrainerChangeModeCommand: illegal play mode -1\n" },
    };

    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.error );
        testing::internal::CaptureStderr();
        std::ostringstream os;
        c.command->toStr( os );
        EXPECT_EQ( os.str(), "" );
        EXPECT_EQ( testing::internal::GetCapturedStderr(), c.error );

        // A fresh capture, since str() checks the value again and prints its own error line,
        // independent of the one toStr() gave.
        testing::internal::CaptureStderr();
        EXPECT_EQ( c.command->str(), "" );
        EXPECT_EQ( testing::internal::GetCapturedStderr(), c.error );
    }

    // check() can be asked without writing any text; the range of uniform numbers is 1 to 11 with
    // both ends included.
    EXPECT_FALSE( TrainerMovePlayerCommand( "alpha", 0, 1.0, 2.0 ).check() );
    EXPECT_TRUE( TrainerMovePlayerCommand( "alpha", 1, 1.0, 2.0 ).check() );
    EXPECT_TRUE( TrainerMovePlayerCommand( "alpha", 11, 1.0, 2.0 ).check() );
    EXPECT_FALSE( TrainerMovePlayerCommand( "alpha", 12, 1.0, 2.0 ).check() );
}

TEST( TrainerCommandTest, ChangeModeWritesEveryServerText )
{
    // Starts after PM_Null and stops before PM_MAX, the two values that the command refuses, so
    // each mode in between must give a text.
    for ( int pm = PM_BeforeKickOff; pm < PM_MAX; ++pm )
    {
        // Takes the expected keyword from playModeText(), so the command and the table of mode
        // names cannot drift apart.
        EXPECT_EQ( TrainerChangeModeCommand( static_cast< PlayMode >( pm ) ).str(),
                   std::string( "(change_mode " ) + playModeText( pm ) + ")" )
            << pm;
    }
}

TEST( TrainerCommandTest, StrIgnoresTheCallersStreamState )
{
    // toStr follows the stream it is given; str() always uses a fresh one
    const TrainerMoveBallCommand cmd( 100.0, 0.1234567 );
    std::ostringstream os;
    // With fixed and two digits 100 becomes 100.00 and 0.1234567 becomes 0.12, while str() of the
    // same command keeps 100 and 0.123457.
    os.setf( std::ios::fixed );
    os.precision( 2 );
    cmd.toStr( os );
    EXPECT_EQ( os.str(), "(move (ball) 100.00 0.12)" );
    EXPECT_EQ( cmd.str(), "(move (ball) 100 0.123457)" );
}

namespace {

//! what a fresh stream writes for the ball move with these numbers
std::string
stream_text( const double x, const double y, const double vx, const double vy )
{
    // The reference text comes from a plain stream and not from the command classes. The classic
    // locale is set because a new stream takes the global one, which might write numbers
    // differently.
    std::ostringstream os;
    os.imbue( std::locale::classic() );
    os << "(move (ball) " << x << " " << y << " 0 " << vx << " " << vy << ")";
    return os.str();
}

//! a decimal comma and digit groups of three
struct CommaNumpunct : std::numpunct< char > {
    char do_decimal_point() const override { return ','; }
    // The separator has to differ from the decimal comma, or a grouped number could not be told
    // from a fraction.
    char do_thousands_sep() const override { return '.'; }
    // The escape is the character with the value 3, which is the group size, and not the digit
    // '3'. The last size given is repeated, so all further groups have three digits too.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

// Compares the numbers written by the command with those of a real stream, first for chosen values
// and then for random ones, so any other way of formatting must agree with the stream in every
// digit.
TEST( TrainerCommandTest, NumbersAreWrittenAsAFreshStreamWritesThem )
{
    const double inf = std::numeric_limits< double >::infinity();
    const double nan = std::numeric_limits< double >::quiet_NaN();
    // Chosen where the format changes: 123456 is written in full but 1234567 becomes 1.23457e+06,
    // and 0.0001 stays as it is but 0.00001 becomes 1e-05. The smallest and largest doubles, both
    // zeros, infinity and NaN are included.
    const double values[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        9.4,
        100.0,
        0.1234567,
        1234567.0,
        123456.0,
        999999.5,
        9999995.0,
        0.5,
        2.5,
        0.0001,
        0.00001,
        1e-5 * 1.2345678,
        1e21,
        1e-300,
        4.9e-324,
        1.7976931348623157e308,
        -2.2250738585072014e-308,
        0.30000000000000004,
        1.0 / 3.0,
        -2.0 / 3.0,
        123.4565,
        0.0000995,
        inf,
        -inf,
        nan,
        -nan,
    };
    for ( const double v : values )
    {
        // Each value gives four numbers, which reaches further edges: three times the largest
        // double overflows to infinity, and a seventh of the smallest one becomes 0.
        EXPECT_EQ( stream_text( v, -v, v * 3.0, v / 7.0 ), TrainerMoveBallCommand( v, -v, v * 3.0, v / 7.0 ).str() )
            << v;
    }

    // any bit pattern
    std::mt19937_64 rng( 20260101 );
    for ( int i = 0; i < 20000; ++i )
    {
        double v[4];
        for ( double & d : v )
        {
            // Copying the bits reaches every kind of double, including NaN, infinities and
            // subnormal numbers, which a distribution over a range would hardly produce. memcpy
            // does this without breaking the aliasing rules.
            const std::uint64_t bits = rng();
            std::memcpy( &d, &bits, sizeof( d ) );
        }
        // ASSERT stops at the first difference, which spares the reader thousands of further
        // messages from the loop.
        ASSERT_EQ( stream_text( v[0], v[1], v[2], v[3] ), TrainerMoveBallCommand( v[0], v[1], v[2], v[3] ).str() ) << i;
    }

    // integers too
    EXPECT_EQ( "(change_player_type a -2147483648 6)",
               TrainerChangePlayerTypeCommand( "a", std::numeric_limits< int >::min(), 6 ).str() );
}

// toStr() leaves the number format to its stream, so a locale there changes fractions and integers
// alike, while str() gives the same text whatever other streams are set to.
TEST( TrainerCommandTest, ToStrFollowsTheLocaleOfItsStream )
{
    std::ostringstream os;
    // The locale owns the facet and deletes it when its last copy is gone.
    os.imbue( std::locale( std::locale::classic(), new CommaNumpunct ) );
    TrainerMovePlayerCommand( "a", 2, Vector2D( 1234.5, -0.25 ), 90.0 ).toStr( os );
    TrainerCompressionCommand( 12345 ).toStr( os );
    // 1234.5 gets both a group and a comma, giving 1.234,5, and the integer 12345 is grouped as
    // 12.345. The uniform number 2 and the angle 90 are too short for a separator. Both commands
    // follow each other directly, as toStr() adds nothing after the bracket.
    EXPECT_EQ( "(move (player a 2) 1.234,5 -0,25 90)(compression 12.345)", os.str() );
    EXPECT_EQ( "(move (player a 2) 1234.5 -0.25 90)",
               TrainerMovePlayerCommand( "a", 2, Vector2D( 1234.5, -0.25 ), 90.0 ).str() );
}
