# Sourced by the scripts that install packages: root (or sudo) is for installing only. Started
# through sudo, the rest of the calling script runs again as the user who called sudo, so that
# nothing in the build or in that user's home belongs to root and TESTRIG never runs as root
# because the set-up needed it. A plain root login goes on as root, and says so.
if [ "$(id -u)" -eq 0 ]; then
    if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        user_id="$(id -u "$SUDO_USER")"
        if [ -d "/run/user/$user_id" ]; then
            export XDG_RUNTIME_DIR="/run/user/$user_id"
        else
            unset XDG_RUNTIME_DIR
        fi
        unset SUDO_USER SUDO_UID SUDO_GID SUDO_COMMAND
        exec runuser -u "$(id -nu "$user_id")" -- bash "$PWD/scripts/$(basename "$0")" "$@"
    fi
    echo "Building and running as root: there is no sudo user to hand over to (start it with sudo from your own login to avoid this)"
fi
