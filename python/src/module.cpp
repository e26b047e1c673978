// -*-c++-*-

/*!
  \file module.cpp
  \brief The compiled part of the Python package vesk (vesk._core): drills
  written in Python on the C++ trainer and its episode layer.  The
  package's Python modules (python/vesk/) give its names to users.
*/

#include "vesk_python.h"

PYBIND11_MODULE( _core, m )
{
    m.doc() = "The compiled part of vesk: the C++ trainer, its episode layer, the stand-in server and the\n"
              "learning environment's core.  Use it through the package: import vesk.";
    m.attr( "__version__" ) = VESK_VERSION;

    vesk_python::bindValues( m );
    vesk_python::bindParams( m );
    vesk_python::bindFiles( m );
    vesk_python::bindStandin( m );
    vesk_python::bindLaunch( m );
    vesk_python::bindDrill( m );
    vesk_python::bindViews( m );
    vesk_python::bindEnv( m );
}
