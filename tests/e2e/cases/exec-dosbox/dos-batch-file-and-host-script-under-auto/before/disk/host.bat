#!/bin/sh
echo "host script ran with $1"
