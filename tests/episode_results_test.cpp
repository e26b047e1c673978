// Tests of what can go wrong with results files and pictures: streams and
// files that fail part way, paths that are directories or cannot be made,
// files whose columns cannot be told apart, and numbers that are not
// finite going through both formats.

#include <vesk/internal/file_replacement.h>
#include <vesk/report/episode_summary.h>
#include <vesk/report/episode_svg.h>
#include <vesk/results/results_merge.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>

#include "support/files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

using namespace vesk;
using vesk_test::read_file;

namespace {

// NaN compares unequal even to itself, so the tests below check for it with std::isnan or by
// comparing written text, not with EXPECT_EQ on the number.
const double NaN = std::numeric_limits< double >::quiet_NaN();

// Gives records that depend on their position alone, so tests can foretell them. The third one (i
// = 2) has index 3, runs from cycle 20 to 27, ends in "goal" because 2 is even, and has aim_y
// 0.25. ball_out and unobserved keep their defaults.
std::vector< EpisodeRecord >
records_with( const std::size_t count )
{
    std::vector< EpisodeRecord > records( count );
    for ( std::size_t i = 0; i < count; ++i )
    {
        EpisodeRecord & r = records[i];
        r.index = static_cast< long >( i + 1 );
        r.start_cycle = static_cast< long >( 10 * i );
        r.end_cycle = r.start_cycle + 7;
        r.cycles = 7;
        r.outcome = ( i % 2 == 0 ? "goal" : "saved" );
        r.side = LEFT;
        r.unum = 9;
        r.ball_start = Vector2D( 41.5, 0.0 );
        r.ball_end = Vector2D( 53.25, -0.5 );
        // Multiples of 0.125 are exact in binary, so writing them as text brings in no rounding of
        // its own.
        r.values = { { "aim_y", 0.125 * static_cast< double >( i ) } };
    }
    return records;
}

//! a stream buffer that takes limit bytes, then fails; its sync fails when asked to
class FailingBuf : public std::streambuf {
private:
    std::size_t M_limit;
    bool M_fail_sync;
    // Holds the bytes accepted so far. Its size is compared with M_limit, and tests read it to see
    // whether more output arrived.
    std::string M_taken;

public:
    FailingBuf( const std::size_t limit, const bool fail_sync )
        : M_limit( limit ),
          M_fail_sync( fail_sync )
    { }

    const std::string & taken() const { return M_taken; }

protected:
    // No put area is ever set, so each single character put into the stream comes here. Returning
    // eof makes the ostream set badbit, which is how a writer above learns of the failure.
    int_type overflow( const int_type c ) override
    {
        // An eof argument carries no character to store. not_eof() turns it into some other value,
        // because returning eof itself would signal a failure.
        if ( traits_type::eq_int_type( c, traits_type::eof() ) ) return traits_type::not_eof( c );
        if ( M_taken.size() >= M_limit ) return traits_type::eof();
        M_taken += traits_type::to_char_type( c );
        return c;
    }

    // Takes as much of the block as still fits and returns that count. With 3 bytes of room and a
    // block of 10, it keeps 3 and returns 3. The ostream takes the short count as a failure, so a
    // line can end up cut in the middle, as on a full disk.
    std::streamsize xsputn( const char * s, const std::streamsize n ) override
    {
        std::streamsize k = 0;
        while ( k < n && M_taken.size() < M_limit ) M_taken += s[k++];
        return k;
    }

    // A result of -1 makes flush() set badbit. When all bytes fit, this is the one sign of trouble
    // the stream gives.
    int sync() override { return M_fail_sync ? -1 : 0; }
};

//! a directory of its own for one test, removed with everything in it
class TempDir {
private:
    std::string M_path;

public:
    TempDir()
    {
        // mkdtemp() writes the final name over the X's, so this has to be a writable array and not
        // a pointer to a literal. If it fails, M_path stays empty, and a test can tell by path().
        char name[] = "/tmp/vesk_results_XXXXXX";
        if ( ::mkdtemp( name ) ) M_path = name;
    }
    ~TempDir()
    {
        // files() returns a finished list, so the directory is not being read while its entries
        // disappear. unlink() on a symbolic link removes the link and leaves its target alone.
        for ( const std::string & f : files() ) ::unlink( ( M_path + "/" + f ).c_str() );
        ::rmdir( M_path.c_str() );
    }
    std::string operator/( const std::string & name ) const { return M_path + "/" + name; }
    const std::string & path() const { return M_path; }

    //! the names in the directory, hidden ones too
    std::vector< std::string > files() const
    {
        std::vector< std::string > names;
        // If the directory cannot be opened, for instance because M_path is empty, the list is
        // simply empty.
        if ( DIR * d = ::opendir( M_path.c_str() ) )
        {
            while ( const dirent * e = ::readdir( d ) )
            {
                const std::string n = e->d_name;
                if ( n != "." && n != ".." ) names.push_back( n );
            }
            ::closedir( d );
        }
        return names;
    }
};

/*!
  files may grow to limit bytes only, while it lives: a full disk for
  regular files, without a file system of its own (writes beyond the
  limit fail with EFBIG)
*/
class FileSizeLimit {
private:
    // The soft and hard limits as they were before, put back by the destructor.
    rlimit M_old;
    void ( *M_old_handler )( int );

public:
    // The limit holds for the whole process and not just for one file, so an object of this class
    // should live only around the writes under test.
    explicit FileSizeLimit( const rlim_t limit )
    {
        // Must come before the limit is lowered: a write beyond it raises SIGXFSZ, which by
        // default ends the process. With the signal ignored, the write returns EFBIG instead.
        M_old_handler = std::signal( SIGXFSZ, SIG_IGN );
        ::getrlimit( RLIMIT_FSIZE, &M_old );
        // Only the soft limit is changed. The hard limit stays, because a process without
        // privileges can raise its soft limit again up to the hard one, and the destructor depends
        // on that.
        rlimit l = M_old;
        l.rlim_cur = limit;
        ::setrlimit( RLIMIT_FSIZE, &l );
    }
    ~FileSizeLimit()
    {
        ::setrlimit( RLIMIT_FSIZE, &M_old );
        // The handler comes back after the limit has been lifted, so no write can meet the low
        // limit with the deadly default action in force.
        std::signal( SIGXFSZ, M_old_handler );
    }
};

// False for a path that does not exist too, which lets tests skip devices that a system lacks.
// stat() follows links, so a link to a device counts as one.
bool
is_char_device( const char * path )
{
    struct stat st;
    return ::stat( path, &st ) == 0 && S_ISCHR( st.st_mode );
}

// A fresh writer puts the header before its first record, so the result is two lines: the header
// and the record.
std::string
csv_line( const EpisodeRecord & r )
{
    std::ostringstream os;
    ResultsWriter w( os, ResultsFormat::CSV );
    w.write( r );
    return os.str();
}

} // namespace

// The limits are reckoned from a real header and line, so the cases keep cutting at the intended
// places when columns are added or renamed.
TEST( EpisodeResultsFailures, AFailingStreamIsReportedAndNotWrittenTo )
{
    const std::vector< EpisodeRecord > records = records_with( 3 );
    const std::string header_and_first = csv_line( records[0] );
    // The position of the newline plus one counts the newline itself, so header is the full length
    // of the first line. What is left over is the length of the first record's line.
    const std::size_t header = header_and_first.find( '\n' ) + 1;
    const std::size_t line = header_and_first.size() - header;

    const struct {
        const char * what;
        std::size_t limit;
        bool fail_sync;
        // With a limit of header + line + 5, the header and first record fit and the second record
        // loses all but 5 bytes, so good is 1. In the flush case it is 0 although all bytes fit,
        // which demands that write() flushes each record and reports the outcome.
        std::size_t good; //!< records written in full before the failure
    } cases[] = {
        { "nothing fits", 0, false, 0 },
        { "the header fits, the first line does not", header + 3, false, 0 },
        { "the second line is cut", header + line + 5, false, 1 },
        { "every byte fits but the flush fails", 100000, true, 0 },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        FailingBuf buf( c.limit, c.fail_sync );
        std::ostream os( &buf );
        ResultsWriter writer( os, ResultsFormat::CSV );
        std::size_t written = 0;
        for ( const EpisodeRecord & r : records )
        {
            // written counts only the records that write() reported as good, so a record that went
            // out in part is not among them.
            if ( ! writer.write( r ) ) break;
            ++written;
        }
        EXPECT_EQ( c.good, written );
        EXPECT_TRUE( writer.failed() );

        // nothing more goes out once the stream has failed
        const std::size_t taken = buf.taken().size();
        // With its error state cleared, the stream would accept bytes again, and in the flush case
        // the buffer has plenty of room. The refusal below must therefore come from the writer's
        // own memory of the failure.
        os.clear();
        EXPECT_FALSE( writer.write( records[0] ) );
        EXPECT_EQ( taken, buf.taken().size() );
    }
}

TEST( EpisodeResultsFailures, ResultsFilesThatCannotBeWritten )
{
    TempDir dir;
    ASSERT_FALSE( dir.path().empty() );
    // The expected message is put together from the prefix, the path and the system's text for the
    // error number. The prefix tells a failed open from a failed write: /dev/full opens well and
    // then refuses each byte with ENOSPC.
    const struct {
        std::string path;
        const char * error; //!< the start of error(), before the reason
        int error_number;
    } cases[] = {
        { dir.path(), "cannot open [", EISDIR },
        { dir / "no/such/dir.csv", "cannot open [", ENOENT },
        { "/dev/full", "cannot write [", ENOSPC }, // opens, but no byte fits
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.path );
        if ( c.path == "/dev/full" && ! is_char_device( "/dev/full" ) )
        {
            continue; // not on this system
        }
        ResultsFile file( c.path, ResultsFormat::JSON_LINES );
        EXPECT_FALSE( file.write( records_with( 1 )[0] ) ); // the first record already
        // Closing after a failure must not hide it: close() reports failure as well, and the
        // message and number checked next are still those of the first error.
        EXPECT_FALSE( file.close() );
        EXPECT_EQ( c.error + c.path + "]: " + std::strerror( c.error_number ), file.error() );
        EXPECT_EQ( c.error_number, file.errorNumber() );
    }

    // a good file closes well, and only once
    ResultsFile good( dir / "good.csv", ResultsFormat::CSV );
    EXPECT_TRUE( good.write( records_with( 1 )[0] ) );
    EXPECT_TRUE( good.close() );
    EXPECT_TRUE( good.close() );
    EXPECT_FALSE( good.isOpen() );
    EXPECT_EQ( "", good.error() );
}

// Sets two ways of writing against each other under one limit. A streamed file keeps the records
// that fitted, while files written as a whole either replace the old one completely or leave it as
// it was.
TEST( EpisodeResultsFailures, AFullDiskKeepsWhatWasWrittenBefore )
{
    TempDir dir;
    ASSERT_FALSE( dir.path().empty() );
    const std::vector< EpisodeRecord > records = records_with( 200 ); // far more than fits
    const std::string results = dir / "results.csv";
    const std::string merged = dir / "merged.csv";
    const std::string picture = dir / "run.svg";

    // the old files, made before the disk fills
    ASSERT_TRUE( writeResultsFile( merged, records_with( 2 ), ResultsFormat::CSV, true, nullptr ) );
    EpisodeSummary summary;
    std::vector< EpisodePoint > points;
    for ( const EpisodeRecord & r : records )
    {
        summary.add( r );
        EpisodePoint p;
        p.start = r.ball_start;
        p.end = r.ball_end;
        // The point holds its outcome as an index into this summary, so the outcome is added
        // first, and the same summary must later be passed along with the points.
        p.outcome = summary.indexOf( r.outcome );
        points.push_back( p );
    }
    // No points and another title make this picture differ from the new one, so the comparison
    // below can tell which of the two is in the file.
    ASSERT_TRUE( writeEpisodeSvgFile( picture, std::vector< EpisodePoint >(), EpisodeSummary(), "old", nullptr ) );
    const std::string old_merged = vesk_test::read_file( merged );
    const std::string old_picture = vesk_test::read_file( picture );

    std::size_t streamed = 0;
    std::string results_error;
    std::string merge_error;
    std::string picture_error;
    // Both flags start as true, so the checks for false below can pass only if the calls under the
    // limit really reported failure.
    bool merge_written = true;
    bool picture_written = true;
    {
        // A record takes roughly 40 bytes, so 200 of them need about 8000 and the 2048 bytes run
        // out part way. Inside this block results are only collected. The checks come after it,
        // because the limit would also apply to a test log that is written to a file.
        const FileSizeLimit limit( 2048 );
        ResultsFile file( results, ResultsFormat::CSV );
        for ( const EpisodeRecord & r : records )
        {
            if ( ! file.write( r ) ) break;
            ++streamed;
        }
        file.close();
        results_error = file.error();
        merge_written = writeResultsFile( merged, records, ResultsFormat::CSV, true, &merge_error );
        picture_written = writeEpisodeSvgFile( picture, points, summary, "new", &picture_error );
    }
    const std::string full = ": " + std::string( std::strerror( EFBIG ) );

    // the streamed file keeps every record that fitted, each one whole
    EXPECT_LT( 0u, streamed );
    EXPECT_GT( records.size(), streamed );
    EXPECT_EQ( "cannot write [" + results + "]" + full, results_error );
    std::ifstream in( results );
    std::vector< EpisodeRecord > back;
    std::ostringstream errors;
    // The return value is not checked, because the last line may be cut short and a complaint
    // about it would be no surprise.
    readResults( in, results, back, errors );
    // Not an equality: the line that was cut may still hold enough to be read as a record, which
    // would make one more than write() reported as good.
    EXPECT_LE( streamed, back.size() );

    // the whole files are there as they were, and no temporary file is left
    EXPECT_FALSE( merge_written );
    EXPECT_EQ( "cannot write [" + merged + "]" + full, merge_error );
    EXPECT_EQ( old_merged, vesk_test::read_file( merged ) );
    EXPECT_FALSE( picture_written );
    EXPECT_EQ( "cannot write [" + picture + "]" + full, picture_error );
    EXPECT_EQ( old_picture, vesk_test::read_file( picture ) );
    // The three are results.csv, merged.csv and run.svg. files() lists hidden names too, so a
    // forgotten temporary file would make it four.
    EXPECT_EQ( 3u, dir.files().size() );

    // with room, the new ones replace them
    EXPECT_TRUE( writeResultsFile( merged, records, ResultsFormat::CSV, true, nullptr ) );
    EXPECT_TRUE( writeEpisodeSvgFile( picture, points, summary, "new", nullptr ) );
    // The same picture written to a string gives the exact bytes that the file must hold.
    std::ostringstream expected;
    writeEpisodeSvg( expected, points, summary, "new" );
    EXPECT_EQ( expected.str(), vesk_test::read_file( picture ) );
    const std::string new_merged = vesk_test::read_file( merged );
    EXPECT_EQ( 201, std::count( new_merged.begin(), new_merged.end(), '\n' ) ); // a header and 200 records
    EXPECT_EQ( 3u, dir.files().size() );
}

TEST( EpisodeResultsFailures, PicturesAreWholeOrNotThere )
{
    TempDir dir;
    ASSERT_FALSE( dir.path().empty() );
    // The unnamed stream is destroyed at the end of the statement, so the text is in the file
    // before the next step.
    std::ofstream( dir / "plain" ) << "a file, not a directory\n";
    ASSERT_EQ( 0, ::mkdir( ( dir / "sub" ).c_str(), 0755 ) );
    // A relative link target is resolved from the directory of the link, so this points to
    // target.svg in the same directory, whatever the working directory is. The file itself is made
    // only on the next line, which a link allows.
    ASSERT_EQ( 0, ::symlink( "target.svg", ( dir / "link.svg" ).c_str() ) );
    std::ofstream( dir / "target.svg" ) << "old";

    EpisodeSummary summary;
    summary.add( "goal", 4 );
    std::vector< EpisodePoint > points( 1 );
    points[0].start = Vector2D( 41.5, 0.0 );
    points[0].end = Vector2D( 53.0, 1.0 );
    std::ostringstream picture;
    writeEpisodeSvg( picture, points, summary, "shots" );

    const struct {
        std::string path;
        int error_number;    //!< 0: written
        // Empty where there is nothing to read back: for the cases that fail, and for /dev/null,
        // which takes the picture but keeps nothing.
        std::string written; //!< the file that then holds the picture
    } cases[] = {
        { dir / "new.svg", 0, dir / "new.svg" },
        { dir / "link.svg", 0, dir / "target.svg" }, // the link's file is replaced, the link stays
        { dir / "sub", EISDIR, "" },
        { dir / "missing/run.svg", ENOENT, "" },
        { dir / "plain/run.svg", ENOTDIR, "" },
        { "/dev/full", ENOSPC, "" }, // a device is written to, not replaced
        { "/dev/null", 0, "" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.path );
        if ( c.path.compare( 0, 5, "/dev/" ) == 0 && ! is_char_device( c.path.c_str() ) )
        {
            continue; // not on this system
        }
        std::string error;
        const bool ok = writeEpisodeSvgFile( c.path, points, summary, "shots", &error );
        EXPECT_EQ( c.error_number == 0, ok );
        if ( c.error_number != 0 )
        {
            EXPECT_EQ( "cannot write [" + c.path + "]: " + std::strerror( c.error_number ), error );
        }
        if ( ! c.written.empty() )
        {
            EXPECT_EQ( picture.str(), vesk_test::read_file( c.written ) );
        }
    }
    // lstat() describes the link itself. stat() would follow it and report a regular file, even if
    // the link were still in place.
    struct stat st;
    ASSERT_EQ( 0, ::lstat( ( dir / "link.svg" ).c_str(), &st ) );
    EXPECT_TRUE( S_ISLNK( st.st_mode ) );
    if ( is_char_device( "/dev/full" ) )
    {
        EXPECT_EQ( 0, ::access( "/dev/full", W_OK ) );
    }
    // Had the picture been renamed over the device, a regular file would now stand here.
    EXPECT_TRUE( is_char_device( "/dev/null" ) );

    // nothing but what was there and the new picture: no temporary file
    std::vector< std::string > files = dir.files();
    // readdir() gives names in no fixed order, so they are sorted before the comparison. The list
    // also shows that the failed case did not create the "missing" directory.
    std::sort( files.begin(), files.end() );
    EXPECT_EQ( ( std::vector< std::string >{ "link.svg", "new.svg", "plain", "sub", "target.svg" } ), files );
}

TEST( EpisodeResultsFailures, InputsThatAreNotFiles )
{
    TempDir dir;
    ASSERT_FALSE( dir.path().empty() );
    const std::string good = dir / "good.csv";
    ASSERT_TRUE( writeResultsFile( good, records_with( 2 ), ResultsFormat::CSV, false, nullptr ) );

    // On Linux a directory can be opened for reading and fails only when it is read, so a check
    // that the stream has opened would not catch the first of these cases.
    for ( const auto & c : { std::make_pair( dir.path(), EISDIR ), std::make_pair( dir / "missing.csv", ENOENT ) } )
    {
        SCOPED_TRACE( c.first );
        std::ifstream in;
        std::string error;
        // Cleared so that the value checked below comes from this call. errno is part of what
        // openResultsInput() gives its caller, so it is looked at right after the call.
        errno = 0;
        EXPECT_FALSE( openResultsInput( c.first, in, &error ) );
        EXPECT_EQ( c.second, errno );
        EXPECT_EQ( "cannot read [" + c.first + "]: " + std::strerror( c.second ), error );
    }

    // a merge reads what it can, names what it cannot, and a failed output is an error
    std::vector< EpisodeRecord > records;
    std::ostringstream errors;
    // One bad input makes the whole merge return false, but the two records of the good file are
    // still delivered.
    EXPECT_FALSE( mergeResults( { dir.path(), good }, dir / "merged.csv", ResultsFormat::CSV, records, errors ) );
    EXPECT_EQ( "episode merge: ***ERROR*** cannot read [" + dir.path() + "]: " + std::strerror( EISDIR ) + "\n",
               errors.str() );
    EXPECT_EQ( 2u, records.size() );
    // Runs are numbered from 1 by their place in the list of inputs. The unreadable directory was
    // first and used up number 1, so the records of the good file belong to run 2.
    EXPECT_EQ( 2, records[0].run );

    errors.str( "" );
    EXPECT_FALSE( mergeResults( { good }, dir.path(), ResultsFormat::CSV, records, errors ) );
    EXPECT_EQ( "episode merge: ***ERROR*** cannot write [" + dir.path() + "]: " + std::strerror( EISDIR ) + "\n",
               errors.str() );

    // a stream that fails while it is read is not the end of the file
    struct Broken : public std::streambuf {
        std::string M_text = "index,outcome\n1,goal\n";
        // The whole text is made available at once, so underflow() is called only when both lines
        // have been used up.
        Broken() { setg( &M_text[0], &M_text[0], &M_text[0] + M_text.size() ); }
        // The read functions of istream catch this exception and set badbit. A plain end of file
        // sets eofbit instead, and that difference lets a reader tell the two apart.
        int_type underflow() override { throw std::runtime_error( "the disk went away" ); }
    } broken;
    std::istream in( &broken );
    errors.str( "" );
    records.clear();
    EXPECT_FALSE( readResults( in, "in", records, errors ) );
    EXPECT_EQ( 1u, records.size() );
    // A result of 0 from find() means that the message starts with this text. The checks of file
    // headers further down work in the same way.
    EXPECT_EQ( 0u, errors.str().find( "in: ***ERROR*** reading failed after line 2" ) );
}

TEST( EpisodeResultsColumns, RecordColumnsAreKnownByName )
{
    // every fixed column a file can have, read from a merged file's header
    std::ostringstream os;
    // The last argument asks for the run column of a merged file, so the header has all 15 fixed
    // columns, followed by the one value column, aim_y.
    ResultsWriter writer( os, ResultsFormat::CSV, true );
    writer.setValueColumns( { "aim_y" } );
    writer.write( records_with( 1 )[0] );
    std::istringstream header( os.str().substr( 0, os.str().find( '\n' ) ) );
    std::vector< std::string > columns;
    for ( std::string c; std::getline( header, c, ',' ); ) columns.push_back( c );
    ASSERT_EQ( 16u, columns.size() );
    EXPECT_EQ( "unobserved", columns[12] );
    EXPECT_EQ( "ball_out_x", columns[13] );
    EXPECT_EQ( "ball_out_y", columns[14] );
    // Stops one short of the end, because the last column is aim_y, a value and not a fixed
    // column.
    for ( std::size_t i = 0; i + 1 < columns.size(); ++i )
    {
        EXPECT_TRUE( isRecordColumn( columns[i] ) ) << columns[i];
    }
    // Names must match exactly: another case, a trailing blank or just the beginning of a column
    // name is not enough. "values", the key that holds the values in JSON Lines, is not a column
    // either.
    for ( const char * name : { "aim_y", "values", "", "Index", "unum ", "ball" } )
    {
        EXPECT_FALSE( isRecordColumn( name ) ) << name;
    }
}

TEST( EpisodeResultsColumns, OlderFilesAndNumbersThatAreNotFinite )
{
    // files written before the unobserved column read as fully observed,
    // and those before the ball_out columns as not saying where the ball left
    for ( const char * text : { "index,start_cycle,end_cycle,cycles,outcome,side,unum,ball_start_x,ball_start_y,"
                                "ball_end_x,ball_end_y,aim_y\n1,0,7,7,goal,l,9,41.5,0,53.4224,-0.1,0.5\n",
                                "{\"index\":1,\"start_cycle\":0,\"end_cycle\":7,\"cycles\":7,\"outcome\":\"goal\","
                                "\"side\":\"l\",\"unum\":9,\"ball_start_x\":41.5,\"ball_start_y\":0,"
                                "\"ball_end_x\":53.4224,\"ball_end_y\":-0.1,\"values\":{\"aim_y\":0.5}}\n" } )
    {
        SCOPED_TRACE( text );
        std::istringstream in( text );
        std::vector< EpisodeRecord > records;
        std::ostringstream errors;
        EXPECT_TRUE( readResults( in, "old", records, errors ) );
        ASSERT_EQ( 1u, records.size() );
        EXPECT_EQ( 0, records[0].unobserved );
        EXPECT_FALSE( records[0].ballLeft() );
        EXPECT_EQ( 7, records[0].cycles );
        // aim_y is not a fixed column, so it arrives among the values, whichever of the two
        // formats it came from.
        ASSERT_EQ( 1u, records[0].values.size() );
        EXPECT_EQ( 0.5, records[0].values[0].value );
    }

    // NaN in a fixed field and in a value, through CSV and JSON Lines and back
    std::vector< EpisodeRecord > records = records_with( 2 );
    // Only one coordinate of each vector is NaN, so the checks can also show that its neighbour
    // comes through unharmed.
    records[0].ball_end = Vector2D( NaN, 1.5 );
    records[0].values[0].value = NaN;
    records[1].ball_start = Vector2D( 3.0, NaN );
    records[1].ball_out = Vector2D( -52.585, 30.25 );
    records[1].unobserved = 4;
    for ( const ResultsFormat first : { ResultsFormat::CSV, ResultsFormat::JSON_LINES } )
    {
        const ResultsFormat second = ( first == ResultsFormat::CSV ? ResultsFormat::JSON_LINES : ResultsFormat::CSV );
        SCOPED_TRACE( first == ResultsFormat::CSV ? "csv, jsonl, csv" : "jsonl, csv, jsonl" );
        const auto write = []( const std::vector< EpisodeRecord > & rs, const ResultsFormat f ) {
            std::ostringstream os;
            ResultsWriter w( os, f );
            for ( const EpisodeRecord & r : rs ) w.write( r );
            return os.str();
        };
        // The checks in here are EXPECT and not ASSERT, because a failing ASSERT returns without a
        // value, which a lambda that returns records cannot do.
        const auto read = []( const std::string & text ) {
            std::istringstream in( text );
            std::vector< EpisodeRecord > rs;
            std::ostringstream errors;
            EXPECT_TRUE( readResults( in, "text", rs, errors ) );
            EXPECT_EQ( "", errors.str() );
            return rs;
        };
        const std::string a = write( records, first );
        const std::vector< EpisodeRecord > b = read( write( read( a ), second ) );
        // Compares text and not records, since NaN would make equal records look different. The
        // text passes through the other format and back, and must come out the same to the byte.
        EXPECT_EQ( a, write( b, first ) );
        ASSERT_EQ( 2u, b.size() );
        EXPECT_TRUE( std::isnan( b[0].ball_end.x ) );
        EXPECT_EQ( 1.5, b[0].ball_end.y );
        EXPECT_TRUE( std::isnan( b[0].values[0].value ) );
        EXPECT_TRUE( std::isnan( b[1].ball_start.y ) );
        EXPECT_EQ( 4, b[1].unobserved );
        EXPECT_FALSE( b[0].ballLeft() );
        EXPECT_EQ( Vector2D( -52.585, 30.25 ), b[1].ball_out );
    }
    // a ball that did not leave leaves its columns empty
    EXPECT_NE( std::string::npos, csv_line( records[0] ).find( ",41.5,0,nan,1.5,0,,,nan\n" ) );
    // This ball did leave, so the three columns that read "0,," for the first record hold 4,
    // -52.585 and 30.25 here.
    EXPECT_NE( std::string::npos, csv_line( records[1] ).find( ",4,-52.585,30.25," ) );
}

TEST( EpisodeResultsInfo, TheDrillAndItsOrderSurviveAMerge )
{
    // two runs of one drill: the first saw only goals, the second only
    // saves; neither saw a time_out
    const TempDir dir;
    const std::string a = dir / "a.csv";
    const std::string b = dir / "b.jsonl";
    const std::string merged = dir / "merged.csv";
    ResultsInfo info;
    // The comma and the quotes force both formats to escape: CSV wraps the field in quotes and
    // doubles the inner ones, JSON puts a backslash before them.
    info.drill = "shot, \"long\"";
    info.outcomes = { "goal", "saved", "wide, left", "time_out" };
    std::vector< EpisodeRecord > records = records_with( 4 );
    // the first names its server's game log, the second does not
    for ( const auto & file : { std::make_pair( a, "goal" ), std::make_pair( b, "saved" ) } )
    {
        ResultsFile out( file.first, resultsFormatForPath( file.first ) );
        // A copy for each file, so the log name given to the first does not reach the second, and
        // info stays as the common part to compare with.
        ResultsInfo own = info;
        if ( file.first == a ) own.game_log = "runs/pair_1/game.rcg";
        // Comes before the first record, because the lines about the run stand ahead of the header
        // and the records.
        out.writer().setInfo( own );
        for ( EpisodeRecord & r : records )
        {
            // Each pass overwrites the outcome of all four records, so each file holds just one
            // kind, although it lists all four outcomes.
            r.outcome = file.second;
            ASSERT_TRUE( out.write( r ) );
        }
        ASSERT_TRUE( out.close() );
    }
    EXPECT_EQ( 0u, read_file( a ).find( "#drill,\"shot, \"\"long\"\"\"\n#outcomes,goal,saved,\"wide, left\",time_out\n"
                                        "#game_log,runs/pair_1/game.rcg\nindex," ) )
        << read_file( a );
    EXPECT_EQ( 0u,
               read_file( b ).find( "{\"drill\":\"shot, \\\"long\\\"\",\"outcomes\":[\"goal\",\"saved\",\"wide, left\","
                                    "\"time_out\"]}\n{\"index\":1," ) )
        << read_file( b );

    // each file reads back with what it says of its run, and the merge keeps it
    for ( const std::string & path : { a, b } )
    {
        std::ifstream in( path );
        std::vector< EpisodeRecord > back;
        std::ostringstream errors;
        ResultsInfo said;
        EXPECT_TRUE( readResults( in, path, back, errors, &said ) ) << errors.str();
        EXPECT_EQ( 4u, back.size() );
        EXPECT_EQ( info.drill, said.drill );
        EXPECT_EQ( info.outcomes, said.outcomes );
        // The second file was given no log, and its first line has no game_log key at all. That
        // reads back as an empty name.
        EXPECT_EQ( path == a ? "runs/pair_1/game.rcg" : "", said.game_log );
    }
    std::vector< EpisodeRecord > all;
    std::ostringstream errors;
    ResultsInfo merged_info;
    EXPECT_TRUE( mergeResults( { a, b }, merged, ResultsFormat::CSV, all, errors, &merged_info ) ) << errors.str();
    EXPECT_EQ( info.drill, merged_info.drill );
    EXPECT_EQ( info.outcomes, merged_info.outcomes );
    // The drill and outcomes agree in both files and are written once. The logs differ, so each
    // gets a line with its run number, and run 2 has one even though its log is empty.
    EXPECT_EQ( 0u,
               read_file( merged ).find( "#drill,\"shot, \"\"long\"\"\"\n#outcomes,goal,saved,\"wide, left\",time_out\n"
                                         "#run,1,game_log,runs/pair_1/game.rcg\n"
                                         "#run,2,game_log,\nrun," ) )
        << read_file( merged );

    // each record's run names its log, also after the merged file is read
    // back (both formats)
    for ( const ResultsFormat format : { ResultsFormat::CSV, ResultsFormat::JSON_LINES } )
    {
        const std::string again = dir / ( format == ResultsFormat::CSV ? "again.csv" : "again.jsonl" );
        std::vector< EpisodeRecord > back;
        ResultsInfo said;
        ASSERT_TRUE( mergeResults( { merged }, again, format, back, errors, nullptr ) ) << errors.str();
        std::ifstream in( merged );
        std::vector< EpisodeRecord > merged_back;
        ASSERT_TRUE( readResults( in, merged, merged_back, errors, &said ) ) << errors.str();
        ASSERT_EQ( 8u, merged_back.size() );
        ASSERT_EQ( 2u, said.runs.size() );
        // A record carries only its run number, and run() finds the entry for it. The first record
        // came from a and so has run 1, the last came from b and has run 2.
        const RunInfo * run = said.run( merged_back.front().run );
        ASSERT_NE( nullptr, run );
        EXPECT_EQ( "runs/pair_1/game.rcg", run->game_log );
        EXPECT_EQ( "", said.run( merged_back.back().run )->game_log );
        // a merged file merged again counts as one run, which names no log
        std::ifstream in_again( again );
        std::vector< EpisodeRecord > twice;
        ResultsInfo said_again;
        ASSERT_TRUE( readResults( in_again, again, twice, errors, &said_again ) ) << errors.str();
        EXPECT_EQ( 8u, twice.size() );
        EXPECT_EQ( info.outcomes, said_again.outcomes );
        EXPECT_FALSE( said_again.runsNameLogs() );
    }

    // files of different drills: no common name, every outcome in the order first met
    ResultsInfo other;
    other.drill = "corner";
    other.outcomes = { "header", "goal", "cleared" };
    ResultsInfo both;
    // Merging into an empty info takes over the drill and all four outcomes. The second merge
    // brings another drill, which empties the name, and adds "header" and "cleared" at the end.
    // "goal" is already listed and keeps its place, so the result has six outcomes and not seven.
    both.merge( info, 1 );
    both.merge( other, 2 );
    EXPECT_EQ( "", both.drill );
    EXPECT_EQ( ( std::vector< std::string >{ "goal", "saved", "wide, left", "time_out", "header", "cleared" } ),
               both.outcomes );
}
