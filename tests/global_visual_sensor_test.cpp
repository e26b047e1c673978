// Tests of the see_global parser.

#include <vesk/world/global_visual_sensor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// Feeds message texts to GlobalVisualSensor and checks both what it stores and what it writes to
// the standard error stream. The helpers v7 and fullField build texts, parseCapturing runs one
// parse and returns the error output, and expectError compares that output with an error number.
// The version argument selects the format: the tests use 9.4 for the new one and 5.0 or 6.0 for
// the old one. Several tests feed one sensor repeatedly, because team names may outlive a message
// while ball and players are taken anew; others start with a fresh sensor to exclude such
// carry-over.
const GameTime NOW( 12, 0 );

// The two formats name the goals differently, so a text must be built with the spelling that goes
// with the version passed to parse.
const char * const GOALS_V7 = "((g l) -52.5 0) ((g r) 52.5 0)";
const char * const GOALS_V6 = "((goal l) -52.5 0) ((goal r) 52.5 0)";

// Player A ends after the six numbers, while player B has one more token, the t. The six are
// position, velocity, body angle and neck angle, in that order.
const std::string EXAMPLE = "(see_global 12 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1 2 0.5 0)"
                            " ((p \"A\" 1 goalie) -50 0 0 0 45 10)"
                            " ((p \"B\" 2) 10 5 0 0 -170 30 t))";

//! a version 7 message with the given player entries appended after the ball
std::string
v7( const std::string & players, const std::string & ball = "((b) 1 2 0.5 0)" )
{
    // The blank before the players is added only when there are some, so an empty list leaves the
    // closing parenthesis directly after the ball entry.
    return std::string( "(see_global 12 " ) + GOALS_V7 + " " + ball + ( players.empty() ? "" : " " ) + players + ")";
}

//! parses and returns what went to the standard error stream
std::string
parseCapturing( GlobalVisualSensor & sensor,
                const std::string & msg,
                const double version = 9.4,
                const GameTime & t = NOW )
{
    // The capture has to start before parse and be collected right after it, since the test
    // library allows one capture of a stream at a time. The time stored by the sensor comes from
    // the argument t, not from the number in the text.
    testing::internal::CaptureStderr();
    sensor.parse( msg.c_str(), version, t );
    return testing::internal::GetCapturedStderr();
}

//! what the parser wrote: nothing for error 0, else its error line of that number first
void
expectError( const std::string & err, const int error )
{
    // Error 0 demands complete silence. For other numbers the output must begin with the error
    // line, and what follows the number, such as the quoted text, is left to the tests that
    // compare whole lines.
    if ( error == 0 )
    {
        EXPECT_EQ( "", err );
    }
    else
    {
        EXPECT_EQ( 0u, err.find( "***ERROR*** invalide message(" + std::to_string( error ) + ")" ) ) << err;
    }
}

//! a full field: "L" players 1..11 then "R" players 1..11
std::string
fullField( const bool new_format )
{
    std::ostringstream os;
    os << "(see_global 7 " << ( new_format ? GOALS_V7 : GOALS_V6 )
       << ( new_format ? " ((b) 0 0 0 0)" : " ((ball) 0 0 0 0)" );
    for ( int t = 0; t < 2; ++t )
    {
        for ( int unum = 1; unum <= 11; ++unum )
        {
            const char * team = ( t == 0 ? "Lions" : "Rovers" );
            // The values follow from the uniform number so that a reader can recompute them: left
            // player 3 stands at (-3, 1.5) with velocity (0.1, -0.1), body angle 30 and neck angle
            // 5. Player 1 of both teams is the goalie.
            os << ( new_format ? " ((p \"" : " ((player " ) << team << ( new_format ? "\" " : " " ) << unum
               << ( unum == 1 ? " goalie" : "" ) << ") " << ( t == 0 ? -unum : unum ) << " " << unum * 0.5
               << " 0.1 -0.1 " << unum * 10 << " 5";
            // Number 7 of both teams carries an arm direction and a tackle token, which checks
            // that optional tokens in the middle of a list do not disturb the players after it.
            if ( new_format && unum == 7 )
            {
                os << " 33 t";
            }
            os << ")";
        }
    }
    os << ")";
    return os.str();
}

} // namespace

TEST( GlobalVisualSensorTest, InitialState )
{
    const GlobalVisualSensor sensor;
    EXPECT_EQ( GameTime( -1, 0 ), sensor.time() );
    EXPECT_TRUE( sensor.teamNameLeft().empty() );
    EXPECT_EQ( Vector2D( 0.0, 0.0 ), sensor.ballPos() );
    EXPECT_TRUE( sensor.players().empty() );
    // Room for two teams of eleven is reserved at construction, so a full field fits without a
    // reallocation.
    EXPECT_GE( sensor.players().capacity(), 22u );
}

// The text says 12 but the call passes (12, 3); the stored time must be the one passed.
TEST( GlobalVisualSensorTest, ExampleMessage )
{
    GlobalVisualSensor sensor;
    EXPECT_EQ( "", parseCapturing( sensor, EXAMPLE, 9.4, GameTime( 12, 3 ) ) );

    EXPECT_EQ( GameTime( 12, 3 ), sensor.time() );
    EXPECT_EQ( Vector2D( 1.0, 2.0 ), sensor.ballPos() );
    EXPECT_EQ( Vector2D( 0.5, 0.0 ), sensor.ballVel() );
    EXPECT_EQ( "A", sensor.teamNameLeft() );
    EXPECT_EQ( "B", sensor.teamNameRight() );

    ASSERT_EQ( 2u, sensor.players().size() );
    const GlobalPlayerObject & a = sensor.players()[0];
    EXPECT_EQ( LEFT, a.side() );
    EXPECT_EQ( 1, a.unum() );
    EXPECT_TRUE( a.goalie() );
    EXPECT_EQ( Vector2D( -50.0, 0.0 ), a.pos() );
    EXPECT_DOUBLE_EQ( 45.0, a.body().degree() );
    // The text gives the neck angle relative to the body, and the record keeps the sum: 45 + 10 =
    // 55. For player B it is -170 + 30 = -140.
    EXPECT_DOUBLE_EQ( 55.0, a.face().degree() );
    EXPECT_EQ( 0, a.armCycle() );
    EXPECT_EQ( 0, a.tackleCycle() );

    const GlobalPlayerObject & b = sensor.players()[1];
    EXPECT_EQ( RIGHT, b.side() );
    EXPECT_EQ( 2, b.unum() );
    EXPECT_FALSE( b.goalie() );
    EXPECT_EQ( Vector2D( 10.0, 5.0 ), b.pos() );
    EXPECT_DOUBLE_EQ( -170.0, b.body().degree() );
    EXPECT_DOUBLE_EQ( -140.0, b.face().degree() );
    // The single t after the neck angle sets the tackle cycle and leaves the arm cycle at 0.
    EXPECT_EQ( 1, b.tackleCycle() );
    EXPECT_EQ( 0, b.armCycle() );

    std::ostringstream os;
    // The printed form leaves out the tackle count when it is 0, and marks a goalie with g after
    // the number.
    sensor.print( os );
    EXPECT_EQ( "Coach Visual [12, 3] ball: (1, 2)(0.5, 0)\n"
               "Player (l 1 g) (-50, 0) (0, 0) 45 55\n"
               "Player (r 2) (10, 5) (0, 0) -170 -140 tackle=1\n",
               os.str() );
}

TEST( GlobalVisualSensorTest, OptionalTokensAfterTheNeckAngle )
{
    // A row is the end of one player entry, closing parenthesis included, with the record it must
    // produce.
    struct Case {
        const char * tail; // what follows "10 5 0 0 170 20"
        // This is 1 when the tail holds a number, which is then the arm direction, and 0 when it
        // does not.
        int arm_cycle;
        double arm_dir;
        int tackle_cycle;
    };
    // A number sets the arm direction and a word starting with t marks a tackle, in either order.
    // In " tackle 1e3)" the word gives tackle 1, and 1000 - 3 * 360 = -80 is the direction. In "
    // 12abc)" the number 12 is taken and abc is passed over as a word.
    const Case cases[] = {
        { ")", 0, 0.0, 0 },
        { " -90)", 1, -90.0, 0 },
        { " 45 t)", 1, 45.0, 1 },
        { " t 45)", 1, 45.0, 1 },
        { " tackle 1e3)", 1, -80.0, 1 }, // 1000 folds to -80
        { " k y)", 0, 0.0, 0 },          // unknown words are passed over
        { " abc 12 zz)", 1, 12.0, 0 },
        { " 12abc)", 1, 12.0, 0 }, // the number part, then the rest as a word
        { " nan)", 1, 0.0, 0 },    // no direction: 0
        { " - + .)", 0, 0.0, 0 },  // signs and points alone are no numbers
    };

    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.tail );
        GlobalVisualSensor sensor;
        // A second player follows the tail, so a scan that stopped too early or ran past the
        // parenthesis would lose number 4 or report an error.
        const std::string msg =
            v7( std::string( "((p \"A\" 3) 10 5 0 0 170 20" ) + c.tail + " ((p \"A\" 4) 1 1 0 0 0 0)" );
        EXPECT_EQ( "", parseCapturing( sensor, msg ) );
        ASSERT_EQ( 2u, sensor.players().size() );
        const GlobalPlayerObject & p = sensor.players()[0];
        // Body 170 plus neck 20 is 190, which folds to -170.
        EXPECT_DOUBLE_EQ( -170.0, p.face().degree() ); // 170 + 20
        EXPECT_EQ( c.arm_cycle, p.armCycle() );
        EXPECT_DOUBLE_EQ( c.arm_dir, p.armDir().degree() );
        EXPECT_EQ( c.tackle_cycle, p.tackleCycle() );
        EXPECT_EQ( 4, sensor.players()[1].unum() );
    }
}

TEST( GlobalVisualSensorTest, FullFieldInBothFormats )
{
    for ( const bool new_format : { true, false } )
    {
        SCOPED_TRACE( new_format ? "version 9.4" : "version 5" );
        GlobalVisualSensor sensor;
        // The text and the version change together, because the new and old spellings are not
        // interchangeable.
        EXPECT_EQ( "", parseCapturing( sensor, fullField( new_format ), new_format ? 9.4 : 5.0 ) );
        ASSERT_EQ( 22u, sensor.players().size() );
        EXPECT_EQ( "Lions", sensor.teamNameLeft() );
        EXPECT_EQ( "Rovers", sensor.teamNameRight() );
        for ( int i = 0; i < 22; ++i )
        {
            const GlobalPlayerObject & p = sensor.players()[i];
            // Records keep the order of the message, left team first, so the index gives the
            // number: i = 12 is 12 % 11 + 1 = 2, the right team's second player.
            const int unum = i % 11 + 1;
            EXPECT_EQ( i < 11 ? LEFT : RIGHT, p.side() );
            EXPECT_EQ( unum, p.unum() );
            EXPECT_EQ( unum == 1, p.goalie() );
            EXPECT_EQ( Vector2D( i < 11 ? -unum : unum, unum * 0.5 ), p.pos() );
            EXPECT_EQ( Vector2D( 0.1, -0.1 ), p.vel() );
            EXPECT_DOUBLE_EQ( AngleDeg( unum * 10 + 5 ).degree(), p.face().degree() );
            // the old format has no optional tokens
            EXPECT_EQ( new_format && unum == 7 ? 1 : 0, p.tackleCycle() );
            EXPECT_EQ( new_format && unum == 7 ? 1 : 0, p.armCycle() );
        }
    }
}

TEST( GlobalVisualSensorTest, RecordStorageIsReused )
{
    GlobalVisualSensor sensor;
    const std::string msg = fullField( true );
    parseCapturing( sensor, msg );
    // The address is taken after a full field has been stored. The smaller message in between
    // drops the list to two records, and the full one after it must fill the same storage again,
    // so parse may clear the list but not release its memory.
    const GlobalPlayerObject * data = sensor.players().data();
    parseCapturing( sensor, msg );
    parseCapturing( sensor, EXAMPLE );
    parseCapturing( sensor, msg );
    EXPECT_EQ( data, sensor.players().data() );
    EXPECT_EQ( 22u, sensor.players().size() );
}

// Sides are not written in the text; they follow from the team names, and the rules for storing
// those names depend on the version. The blocks below use their own sensors, so names taken in one
// do not reach the next.
TEST( GlobalVisualSensorTest, TeamNameRulesOfEachVersion )
{
    // only the right team on the field: it is taken as the left one
    {
        GlobalVisualSensor sensor;
        // With no names known yet, the first team met becomes the left one, whatever it is called.
        parseCapturing( sensor, v7( "((p \"R\" 4) 1 1 0 0 0 0)" ) );
        ASSERT_EQ( 1u, sensor.players().size() );
        EXPECT_EQ( LEFT, sensor.players()[0].side() );
        EXPECT_EQ( "R", sensor.teamNameLeft() );
        EXPECT_EQ( "", sensor.teamNameRight() );
    }
    // version 7 and later: names are taken once
    {
        GlobalVisualSensor sensor;
        parseCapturing( sensor, EXAMPLE );
        // The second message brings new names, yet the ones stored by the first stay.
        parseCapturing( sensor, v7( "((p \"X\" 1) 1 1 0 0 0 0) ((p \"Y\" 1) 2 2 0 0 0 0)" ) );
        EXPECT_EQ( "A", sensor.teamNameLeft() );
        EXPECT_EQ( "B", sensor.teamNameRight() );
        // a quoted empty name is too short to be taken
        GlobalVisualSensor other;
        parseCapturing( other, v7( "((p \"\" 1) 1 1 0 0 0 0)" ) );
        EXPECT_EQ( "", other.teamNameLeft() );
    }
    // and the right team keeps its side when it comes first: every player
    // of the left team has left the field, or the message lists the right
    // team first
    for ( const char * players : { "((p \"B\" 2) 2 2 0 0 0 0)", "((p \"B\" 2) 2 2 0 0 0 0) ((p \"A\" 1) 1 1 0 0 0 0)",
                                   "((p \"B\" 2) 2 2 0 0 0 0) ((p \"X\" 1) 1 1 0 0 0 0)" } )
    {
        SCOPED_TRACE( players );
        GlobalVisualSensor sensor;
        parseCapturing( sensor, EXAMPLE );
        // The stored name B is what puts its players on the right although they come first. In the
        // last list X is unknown, so it takes the free left side while the stored left name stays
        // A.
        expectError( parseCapturing( sensor, v7( players ) ), 0 );
        // An empty list would let the loop below pass without checking a player.
        ASSERT_GE( sensor.players().size(), 1u );
        for ( const GlobalPlayerObject & p : sensor.players() )
        {
            // In these lists number 2 belongs to B and number 1 to A or X, so the number alone
            // tells the expected side.
            EXPECT_EQ( p.unum() == 2 ? RIGHT : LEFT, p.side() ) << p.unum();
        }
        EXPECT_EQ( "A", sensor.teamNameLeft() );
        EXPECT_EQ( "B", sensor.teamNameRight() );
    }
    // older versions: every message sets them
    {
        GlobalVisualSensor sensor;
        const std::string head = std::string( "(see_global 1 " ) + GOALS_V6 + " ((ball) 0 0 0 0)";
        parseCapturing( sensor, head + " ((player A 1) 1 1 0 0 0 0) ((player B 1) 2 2 0 0 0 0))", 6.0 );
        EXPECT_EQ( "A", sensor.teamNameLeft() );
        // Below version 7 the same situation replaces both names.
        parseCapturing( sensor, head + " ((player X 1) 1 1 0 0 0 0) ((player Y 1) 2 2 0 0 0 0))", 6.0 );
        EXPECT_EQ( "X", sensor.teamNameLeft() );
        EXPECT_EQ( "Y", sensor.teamNameRight() );
    }
}

// An error stops the scan but does not undo it: the time, the ball if it was reached and the
// players before the bad entry stay. The error number tells how far the scan came, and the quoted
// text shows where it stopped.
TEST( GlobalVisualSensorTest, ErrorsKeepWhatWasRead )
{
    const std::string good_a = "((p \"A\" 1) 1 1 0 0 0 0)";
    struct Case {
        const char * name;
        double version;
        std::string msg;
        std::string line;       // expected standard error output
        // Players from an earlier message must not show up in this count, since parse starts with
        // an empty list.
        std::size_t players;    // records kept
        bool ball_updated;      // ball taken from the message (1 2)
        const char * left_name; // team_name_left afterwards
    };
    // The leading blank belongs here because error 2 quotes the text from directly after the goal
    // entries. The same string therefore serves as the end of the message and as the expected
    // quotation.
    const std::string no_ball = std::string( " " ) + good_a + ")";
    const std::string third = "((p \"C\" 1) 3 3 0 0 0 0)";
    // The quoted part depends on the error. Error 1 repeats the whole message, errors 3 and 4
    // start at the refused player entry, and error 5 starts after its name part. In the third team
    // row A and B are stored, C is refused and quoted, and the valid entry behind C is quoted but
    // not read, which leaves 2 records.
    const Case cases[] = {
        { "1: bad keyword", 9.4, "(hear 12 referee play_on)",
          "***ERROR*** invalide message(1) (hear 12 referee play_on)\n", 0, false, "" },
        { "1: empty text", 9.4, "", "***ERROR*** invalide message(1) \n", 0, false, "" },
        { "2: no ball entry", 9.4, std::string( "(see_global 12 " ) + GOALS_V7 + no_ball,
          "***ERROR*** invalide message(2) " + no_ball + "]\n", 0, false, "" },
        { "2: old ball name in the new format", 9.4,
          std::string( "(see_global 12 " ) + GOALS_V7 + " ((ball) 1 2 0.5 0))",
          "***ERROR*** invalide message(2)  ((ball) 1 2 0.5 0))]\n", 0, false, "" },
        { "2: three ball numbers", 5.0, std::string( "(see_global 12 " ) + GOALS_V6 + " ((ball) 1 2 0.5))",
          "***ERROR*** invalide message(2)  ((ball) 1 2 0.5))]\n", 0, false, "" },
        { "3: no uniform number", 9.4, v7( good_a + " ((p \"B\" x) 1 1 0 0 0 0)" ),
          "***ERROR*** invalide message(3) [((p \"B\" x) 1 1 0 0 0 0))]\n", 1, true, "A" },
        { "3: not a player entry", 9.4, v7( good_a + " ((x 1) 0)" ), "***ERROR*** invalide message(3) [((x 1) 0))]\n",
          1, true, "A" },
        { "4: a third team", 9.4, v7( good_a + " ((p \"B\" 1) 2 2 0 0 0 0) " + third + " " + good_a ),
          "***ERROR*** invalide message(4) [" + third + " " + good_a + ")]\n", 2, true, "A" },
        { "5: five numbers", 9.4, v7( good_a + " ((p \"B\" 1) 2 2 0 0 0 x) " + good_a ),
          "***ERROR*** invalide message(5) [ 2 2 0 0 0 x) " + good_a + ")]\n", 1, true, "A" },
        { "5: old format", 6.0,
          std::string( "(see_global 12 " ) + GOALS_V6
              + " ((ball) 1 2 0 0) ((player A 1) 1 1 0 0 0 0) ((player B 2) 1 1))",
          "***ERROR*** invalide message(5) [ 1 1))]\n", 1, true, "A" },
    };

    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.name );
        GlobalVisualSensor sensor;
        // One sensor has seen a full field before the bad message and the other has seen nothing.
        // Running both shows that the error line, the time and the record count do not depend on
        // earlier messages, while the team names do.
        parseCapturing( sensor, fullField( true ) ); // ball (0, 0), names taken
        GlobalVisualSensor fresh;

        for ( GlobalVisualSensor * s : { &sensor, &fresh } )
        {
            const std::string err = parseCapturing( *s, c.msg, c.version, GameTime( 40, 2 ) );
            EXPECT_EQ( c.line, err );
            // The time is stored even when the keyword is already wrong.
            EXPECT_EQ( GameTime( 40, 2 ), s->time() );
            EXPECT_EQ( c.players, s->players().size() );
            EXPECT_EQ( c.ball_updated ? Vector2D( 1.0, 2.0 ) : Vector2D( 0.0, 0.0 ), s->ballPos() );
        }
        // version 7 and later keeps names once taken; older versions take
        // them from every message whose players were reached
        EXPECT_EQ( c.version < 7.0 && c.players > 0 ? "A" : "Lions", sensor.teamNameLeft() );
        EXPECT_EQ( c.left_name, fresh.teamNameLeft() );
    }
}

// A text may end anywhere. The scan then reports the part it could not complete, or accepts what
// it has when the missing rest is optional or just a closing parenthesis.
TEST( GlobalVisualSensorTest, TruncatedMessagesStopAtTheEnd )
{
    struct Case {
        const char * name;
        std::string msg;
        int error; // 0: no error line
        std::size_t players;
    };
    // The closing parenthesis of the message is missing on purpose, so a row can append an
    // unfinished player or nothing at all.
    const std::string head = "(see_global 12 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 1 2 0.5 0)";
    // A player counts as read once its six numbers are there. With three numbers the result is
    // error 5 and no record; with six and no parenthesis it is one record and no error. A cut
    // inside the name gives error 3, but once the uniform number has been read, a cut gives error
    // 5.
    const Case cases[] = {
        { "inside the goal entries", "(see_global 12 ((g l) -52.5 0) ((g r", 2, 0 },
        { "before any blank", "(see_global 12", 2, 0 },
        { "after the ball", head, 0, 0 },
        { "inside the name part", head + " ((p \"A\" 1 goal", 5, 0 },
        { "after the uniform number", head + " ((p \"A\" 1", 5, 0 },
        { "inside the team name", head + " ((p \"A", 3, 0 },
        { "inside the numbers", head + " ((p \"A\" 1) 1 2 3", 5, 0 },
        { "after the six numbers", head + " ((p \"A\" 1) 1 2 3 4 5 6", 0, 1 },
        { "inside the optional tokens", head + " ((p \"A\" 1) 1 2 3 4 5 6 40 ta", 0, 1 },
        { "before the closing parenthesis", head + " ((p \"A\" 1) 1 2 3 4 5 6)", 0, 1 },
    };

    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.name );
        GlobalVisualSensor sensor;
        const std::string err = parseCapturing( sensor, c.msg );
        expectError( err, c.error );
        EXPECT_EQ( c.players, sensor.players().size() );
    }

    // the record of a text ending inside its optional tokens is complete
    GlobalVisualSensor sensor;
    // Here 40 is read as the arm direction, and the cut word ta still counts as a tackle because
    // it starts with t.
    parseCapturing( sensor, head + " ((p \"A\" 1) 1 2 3 4 5 6 40 ta" );
    ASSERT_EQ( 1u, sensor.players().size() );
    EXPECT_EQ( 1, sensor.players()[0].armCycle() );
    EXPECT_DOUBLE_EQ( 40.0, sensor.players()[0].armDir().degree() );
    EXPECT_EQ( 1, sensor.players()[0].tackleCycle() );
}

// The limit is 31 characters with the quotes counted. The two names differ by one letter and sit
// on either side of it: 29 + 2 = 31 is taken, 30 + 2 = 32 is refused.
TEST( GlobalVisualSensorTest, LongTeamNameIsRefusedAsError3 )
{
    const std::string name31( 29, 'n' ); // 31 characters with the quotes
    const std::string name32( 30, 'n' );

    GlobalVisualSensor sensor;
    EXPECT_EQ( "", parseCapturing( sensor, v7( "((p \"" + name31 + "\" 1) 1 1 0 0 0 0)" ) ) );
    EXPECT_EQ( name31, sensor.teamNameLeft() );

    GlobalVisualSensor other;
    // The valid player in front shows that the refusal ends the scan at the long name without
    // dropping earlier records. The refused name must not be stored, not even cut to length.
    const std::string err =
        parseCapturing( other, v7( "((p \"A\" 1) 1 1 0 0 0 0) ((p \"" + name32 + "\" 1) 1 1 0 0 0 0)" ) );
    EXPECT_EQ( 0u, err.find( "***ERROR*** invalide message(3) [((p \"" + name32 ) );
    EXPECT_EQ( 1u, other.players().size() );
    EXPECT_EQ( "A", other.teamNameLeft() );
    EXPECT_EQ( "", other.teamNameRight() );

    GlobalVisualSensor huge;
    // A name far beyond the limit has to be refused in the same way as one that misses it by a
    // character.
    parseCapturing( huge, v7( "((p \"" + std::string( 100000, 'x' ) + "\" 1) 1 1 0 0 0 0)" ) );
    EXPECT_TRUE( huge.players().empty() );
    EXPECT_EQ( "", huge.teamNameLeft() );
}

TEST( GlobalVisualSensorTest, OldViewAsTheServerSendsItBelowSeven )
{
    // the server writes "(see T" with each player's body and neck before
    // its velocity (so does its reply to look); the see_global spelling of
    // the old format keeps the velocity first
    const struct {
        const char * msg;
    } cases[] = {
        { "(see 5 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 0.5 -1 0.2 0.1)"
          " ((player alpha 1) -9.6237 5.50839 49 29 0.150518 0.203355) ((player beta 1) 3 -37 0 0 0 0))" },
        { "(ok look 5 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 0.5 -1 0.2 0.1)"
          " ((player alpha 1) -9.6237 5.50839 49 29 0.150518 0.203355) ((player beta 1) 3 -37 0 0 0 0))" },
        { "(see_global 5 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 0.5 -1 0.2 0.1)"
          " ((player alpha 1) -9.6237 5.50839 0.150518 0.203355 49 29) ((player beta 1) 3 -37 0 0 0 0))" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.msg );
        GlobalVisualSensor sensor;
        EXPECT_EQ( "", parseCapturing( sensor, c.msg, 6.0 ) );
        EXPECT_EQ( Vector2D( 0.5, -1.0 ), sensor.ballPos() );
        EXPECT_EQ( Vector2D( 0.2, 0.1 ), sensor.ballVel() );
        // The goals are listed right before left, which must not affect the sides: alpha is the
        // first team among the players and so the left one.
        ASSERT_EQ( 2u, sensor.players().size() );
        const GlobalPlayerObject & p = sensor.players()[0];
        EXPECT_EQ( LEFT, p.side() );
        EXPECT_EQ( 1, p.unum() );
        EXPECT_FALSE( p.goalie() );
        EXPECT_EQ( Vector2D( -9.6237, 5.50839 ), p.pos() );
        EXPECT_EQ( Vector2D( 0.150518, 0.203355 ), p.vel() );
        EXPECT_DOUBLE_EQ( 49.0, p.body().degree() );
        // Body 49 plus neck 29 gives 78, so this check fails if velocity and angles change places.
        EXPECT_DOUBLE_EQ( 78.0, p.face().degree() );
        EXPECT_EQ( RIGHT, sensor.players()[1].side() );
        EXPECT_EQ( "alpha", sensor.teamNameLeft() );
        EXPECT_EQ( "beta", sensor.teamNameRight() );
    }
}

TEST( GlobalVisualSensorTest, OkLookAndOldFormatHeads )
{
    GlobalVisualSensor sensor;
    // The reply to look is read like see_global, so callers can pass either text to the same
    // parse.
    EXPECT_EQ( "", parseCapturing( sensor, "(ok look 12 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 3 4 0 0))" ) );
    EXPECT_EQ( Vector2D( 3.0, 4.0 ), sensor.ballPos() );

    // the old format does not look at the keyword; short texts are safe
    for ( const char * msg : { "", "(", "(see", "(see_", "(see_g", "(see_global" } )
    {
        SCOPED_TRACE( msg );
        // With version 6.0 even the empty text fails at the ball entry with error 2, whereas the
        // new format rejects it at the keyword with error 1.
        EXPECT_EQ( 0u, parseCapturing( sensor, msg, 6.0 ).find( "***ERROR*** invalide message(2)" ) );
    }

    // a null text reads as the empty text
    testing::internal::CaptureStderr();
    // Both formats are tried because they begin differently: one compares the keyword first, the
    // other does not. The error text is captured but not compared; what counts is that the calls
    // return and leave no players.
    sensor.parse( nullptr, 9.4, NOW );
    sensor.parse( nullptr, 5.0, NOW );
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE( sensor.players().empty() );
}

// Number reading must agree with strtod to the last bit. The fixed list covers signs, missing
// digits around the point, integers past the exact range of a double, overflow, underflow,
// hexadecimal and the named values; the generated texts add ordinary ones in bulk.
TEST( GlobalVisualSensorTest, NumbersReadExactlyAsStrtod )
{
    std::vector< std::string > texts = {
        "0",
        "-0",
        "+1",
        "52.5",
        "-52.5",
        "0.1",
        "0.3",
        "1.",
        ".5",
        "-.5",
        "0.000001",
        "123456.789",
        "9007199254740992",
        "9007199254740993",
        "18446744073709551617",
        "0.1000000000000000055511151231257827",
        "3.14159265358979323846264338327950288",
        "1e3",
        "1E-3",
        "2.5e+2",
        "1e400",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "1.7976931348623157e308",
        "0x1p3",
        "0X1.8P1",
        "inf",
        "-inf",
        "infinity",
        "nan",
        "-nan",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "00000000000000000000000000000012.5",
        "1234567890123456789.5",
        "1.2345678901234567890123",
    };
    // A constant seed gives the same sequence on each run, so a failing text can be reproduced.
    std::mt19937 rng( 20240501u );
    std::uniform_real_distribution< double > dist( -120.0, 120.0 );
    for ( int i = 0; i < 3000; ++i )
    {
        char buf[64];
        const double v = dist( rng );
        // The number of decimals cycles from 0 to 17, so short texts and texts with more digits
        // than a double can hold are both covered.
        std::snprintf( buf, sizeof( buf ), "%.*f", i % 18, v );
        texts.push_back( buf );
        // The factor runs from 1e-20 to 1e19 as i % 40 goes from 0 to 39, which makes the output
        // switch between plain and exponent notation. Seventeen significant digits identify a
        // double uniquely.
        std::snprintf( buf, sizeof( buf ), "%.17g", v * std::pow( 10.0, i % 40 - 20 ) );
        texts.push_back( buf );
    }

    GlobalVisualSensor sensor;
    for ( const std::string & t : texts )
    {
        SCOPED_TRACE( t );
        // The text is put in the first and the fourth place of the ball entry, so it is read once
        // with a blank behind it and once with the parenthesis. A failure ends the test here,
        // because the values compared below would not come from this text.
        ASSERT_EQ( "", parseCapturing( sensor, v7( "", "((b) " + t + " 0 0 " + t + ")" ) ) );
        const double expected = std::strtod( t.c_str(), nullptr );
        for ( const double got : { sensor.ballPos().x, sensor.ballVel().y } )
        {
            // NaN is handled apart: its sign and payload bits may differ between two readings, so
            // only its being NaN is required.
            if ( std::isnan( expected ) )
            {
                EXPECT_TRUE( std::isnan( got ) );
            }
            else
            {
                // Comparing bytes also tells -0 from 0, which the == operator would treat as
                // equal.
                EXPECT_EQ( 0, std::memcmp( &expected, &got, sizeof( double ) ) ) << expected << " vs " << got;
            }
        }
    }
}

// Inputs on which the classic sscanf reading of the message ("%lf", "%d",
// "%n") and a strtod/strtol reading part ways; the scanner must give the
// sscanf results (found by the differential fuzz target see_global_diff).
TEST( GlobalVisualSensorTest, NumbersAndCountsReadAsScanfDoes )
{
    const double NaN = std::nan( "" );
    const Vector2D BALL_POS( 1.0, 2.0 );
    const Vector2D BALL_VEL( 0.5, 0.0 );
    // A row expects either no error or one error number, together with the ball and the first
    // player as they stand after the scan.
    struct Case {
        const char * name;
        double version;
        std::string msg;
        int error;         // 0: no error line
        Vector2D ball_pos; // (0, 0): not read
        Vector2D ball_vel;
        std::size_t players;
        // When players is 0 there is no first record, and this field and the two after it are not
        // looked at.
        int unum; // of the first player
        Vector2D pos;
        int tackle;
    };
    const std::string ball = "((b) 1 2 0.5 0)";
    // In the first row the first number takes 1e as 1 and the second starts at 2, giving the
    // position (1, 2). For the uniform numbers the low 32 bits count: 4294967297 - 4294967296 = 1,
    // and 2147483648 becomes INT32_MIN. A value beyond a 64-bit long is first clamped to its
    // maximum, whose low 32 bits are all set, which reads as -1.
    const Case cases[] = {
        // scanf takes "1e" whole (value 1) and goes on with the next number
        { "exponent letter without digits", 9.4, v7( "((p \"A\" 1) 1e 2 3 4 5 6)" ), 0, BALL_POS, BALL_VEL, 1, 1,
          Vector2D( 1.0, 2.0 ), 0 },
        { "exponent sign without digits", 5.0,
          std::string( "(see_global 12 " ) + GOALS_V6 + " ((ball) 1 2 0.5 0) ((player A 1) -50 1e+ 0 0 45 10))", 0,
          BALL_POS, BALL_VEL, 1, 1, Vector2D( -50.0, 1.0 ), 0 },
        // "6e+" is taken by the sixth number, so the 't' is a tackle token
        { "tackle right after an exponent sign", 9.4, v7( "((p \"A\" 1) 1 2 3 4 5 6e+t)" ), 0, BALL_POS, BALL_VEL, 1, 1,
          Vector2D( 1.0, 2.0 ), 1 },
        // hexadecimal with an empty exponent or fraction still converts
        { "hexadecimal leftovers", 9.4, v7( "((p \"A\" 1) 0x1p 0X1P+ 3 4 5 6)", "((b) 0x. 2 0.5 0)" ), 0,
          Vector2D( 0.0, 2.0 ), BALL_VEL, 1, 1, Vector2D( 1.0, 1.0 ), 0 },
        // scanf fails where strtod would read "inf" or 0
        { "infinity cut short", 9.4, v7( "((p \"A\" 1) 1 2 3 4 5 infi)" ), 5, BALL_POS, BALL_VEL, 0, 0, Vector2D(), 0 },
        { "0x without digits", 9.4, v7( "", "((b) 1 2 0.5 0x)" ), 2, Vector2D(), Vector2D(), 0, 0, Vector2D(), 0 },
        // without the ')' right after the fourth ball number "%n" is not
        // reached: the ball is set, the scan resumes at the ball entry
        { "blank before the ball's parenthesis", 9.4, v7( "((p \"A\" 1) 1 2 3 4 5 6)", "((b) 1 2 0.5 0 )" ), 3,
          BALL_POS, BALL_VEL, 0, 0, Vector2D(), 0 },
        { "nan(chars) as a ball number", 9.4, v7( "((p \"A\" 1) 1 2 3 4 5 6)", "((b) 1 2 0.5 nan(1))" ), 3, BALL_POS,
          Vector2D( 0.5, NaN ), 0, 0, Vector2D(), 0 },
        // "%d" keeps the low 32 bits of what strtol gives
        { "uniform number 2^32 + 1", 9.4, v7( "((p \"A\" 4294967297) 1 2 3 4 5 6)" ), 0, BALL_POS, BALL_VEL, 1, 1,
          Vector2D( 1.0, 2.0 ), 0 },
        { "uniform number 2^31", 9.4, v7( "((p \"A\" 2147483648) 1 2 3 4 5 6)" ), 0, BALL_POS, BALL_VEL, 1, INT32_MIN,
          Vector2D( 1.0, 2.0 ), 0 },
        { "uniform number beyond long", 9.4, v7( "((p \"A\" 99999999999999999999) 1 2 3 4 5 6)" ), 0, BALL_POS,
          BALL_VEL, 1, -1, Vector2D( 1.0, 2.0 ), 0 },
    };

    // NaN is not equal to itself, so two NaN values have to be accepted explicitly. The row with
    // nan(1) needs this for the ball velocity.
    auto same = []( const double a, const double b ) { return ( std::isnan( a ) && std::isnan( b ) ) || a == b; };
    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.name );
        GlobalVisualSensor sensor;
        const std::string err = parseCapturing( sensor, c.msg, c.version );
        expectError( err, c.error );
        EXPECT_TRUE( same( c.ball_pos.x, sensor.ballPos().x ) && same( c.ball_pos.y, sensor.ballPos().y ) )
            << sensor.ballPos();
        EXPECT_TRUE( same( c.ball_vel.x, sensor.ballVel().x ) && same( c.ball_vel.y, sensor.ballVel().y ) )
            << sensor.ballVel();
        EXPECT_EQ( c.players, sensor.players().size() );
        // The second condition keeps a wrong player count, already reported above, from turning
        // into an access to an empty vector.
        if ( c.players > 0 && ! sensor.players().empty() )
        {
            const GlobalPlayerObject & p = sensor.players()[0];
            EXPECT_EQ( c.unum, p.unum() );
            EXPECT_EQ( c.pos, p.pos() );
            EXPECT_EQ( c.tackle, p.tackleCycle() );
        }
    }
}

TEST( GlobalVisualSensorTest, SampleMessageWithoutPlayers )
{
    // The directory macro has to be a string literal, since it is joined to the file name by
    // literal concatenation.
    std::ifstream in( VESK_SAMPLES_DIR "/see_global_no_players.txt" );
    // Without this check a missing file would look like an empty message and fail later with a
    // misleading parser error.
    ASSERT_TRUE( in.good() );
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators copy the characters unchanged, including blanks and line ends that formatted
    // reading would skip.
    const std::string msg( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
    GlobalVisualSensor sensor;
    EXPECT_EQ( "", parseCapturing( sensor, msg ) );
    EXPECT_TRUE( sensor.players().empty() );
    EXPECT_EQ( Vector2D( 0.0, 0.0 ), sensor.ballPos() );
}

// Every prefix of every message above, in a buffer of exactly its length, so
// that a sanitizer build catches any read past the terminator.
TEST( GlobalVisualSensorTest, EveryPrefixIsSafe )
{
    // The list mixes both formats with optional tokens, a message that breaks off with an error
    // and the reply to look, so the cuts fall into many different states of the scan.
    const std::string messages[] = {
        EXAMPLE,
        fullField( true ),
        fullField( false ),
        v7( "((p \"A\" 3) 10 5 0 0 170 20 tackle 1e3 k nan(x) 12abc) ((p \"B\" 1 g) 1 1 0 0 0 0)" ),
        v7( "((p \"A\" 1) 1 1 0 0 0 0) ((p \"B\" 1) 2 2 0 0 0 x) ((p \"C\" 1) 3 3 0 0 0 0)" ),
        "(ok look 12 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 3 4 0 0))",
    };

    // One sensor takes all the texts, so a prefix also meets the names and storage that earlier
    // ones left behind.
    GlobalVisualSensor sensor;
    // Most cuts produce an error line; one capture around the loops keeps thousands of them out of
    // the test output.
    testing::internal::CaptureStderr();
    for ( const std::string & msg : messages )
    {
        // The range includes both the empty text and the complete message.
        for ( std::size_t len = 0; len <= msg.size(); ++len )
        {
            // The extra byte is for the terminator set below. A larger or shared buffer would hide
            // a read past the end.
            std::unique_ptr< char[] > buf( new char[len + 1] );
            std::memcpy( buf.get(), msg.data(), len );
            buf[len] = '\0';
            // Both versions get the same text, so the scan also meets messages written in the
            // other format.
            for ( const double version : { 9.4, 6.0 } )
            {
                sensor.parse( buf.get(), version, NOW );
                ASSERT_LE( sensor.players().size(), 22u );
                std::ostringstream os;
                // Printing visits the stored records, so a half-filled one would be noticed here;
                // the output itself is dropped.
                sensor.print( os );
            }
        }
    }
    testing::internal::GetCapturedStderr();
}
