#!/bin/sh
# Installed as `datdesk`: starts DatDesk from the user's own DatDesk folder, ~/DatDesk, made on
# the first start. DatDesk runs datutil.exe from the folder it was started from, and the tool
# writes its dats there, so that folder must be the user's: it holds links to the installed
# programs, and the dats. A datutil.exe the user puts there in place of the link stays theirs.
# The working directory is kept, as custom.lst is read from and written to it.
set -eu
programs=$(readlink -f "$(dirname "$(readlink -f "$0")")/../lib/datdesk")
folder=$HOME/DatDesk

# Makes `link` lead to `target`, leaving it alone when it already does.
link_to() {
  [ "$(readlink "$2" || true)" = "$1" ] || ln -sfn "$1" "$2"
}

mkdir -p "$folder"
link_to "$programs/datdesk" "$folder/datdesk"
tool=$folder/datutil.exe
if [ ! -e "$tool" ] && [ ! -L "$tool" ]; then
  ln -s "$programs/datutil.exe" "$tool"
elif [ -L "$tool" ]; then
  # A link to an installed datutil.exe was made by a launcher, maybe of an installation
  # since removed; any other link is the user's.
  case $(readlink "$tool") in
    */lib/datdesk/datutil.exe) link_to "$programs/datutil.exe" "$tool" ;;
  esac
fi
exec "$folder/datdesk" "$@"
